#include <stdio.h>

/* A sample with one brace too few: the loop's block is never closed. */
int main(void)
{
    for (int i = 0; i < 3; i++) {
        printf("%d\n", i);   // prints 0, 1, 2
    if (1) {
        puts("done");
    }
    return 0;
}
