public class Hello {
    public static void main(String[] args) {
        // a comment with a brace } does not count
        System.out.println("Hello");
    }
}
