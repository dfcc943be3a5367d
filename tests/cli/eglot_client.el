;;; eglot_client.el --- Emacs' eglot against the server, in batch  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Starts the server for the file, waits for the diagnostics and writes them,
;; applies the note's quick fix when there is one and writes the buffer and
;; its diagnostics after it.
;; Environment: MIRUTONA_CHECK (the program), MIRUTONA_FILE, MIRUTONA_OUT.
(require 'eglot)
(require 'flymake)

(defvar mirutona-lines nil)
(defun mirutona-say (s) (push s mirutona-lines))
(defun mirutona-finish (status)
  (with-temp-file (getenv "MIRUTONA_OUT")
    (set-buffer-file-coding-system 'utf-8-unix)
    (dolist (l (reverse mirutona-lines)) (insert l "\n")))
  (kill-emacs status))

(defun mirutona-wait (pred seconds)
  "Runs the event loop until PRED holds or SECONDS pass; whether it held."
  (let ((until (+ (float-time) seconds)))
    (while (and (not (funcall pred)) (< (float-time) until))
      (accept-process-output nil 0.05))
    (funcall pred)))

(defun mirutona-diagnostics ()
  "The LSP diagnostics flymake holds for the buffer, as the server sent them."
  (let ((list (mapcar (lambda (d) (cons (flymake-diagnostic-beg d)
                                        (alist-get 'eglot-lsp-diag (flymake-diagnostic-data d))))
                      (flymake-diagnostics))))
    (sort list (lambda (a b) (< (car a) (car b))))))

(defun mirutona-print-diagnostics ()
  (dolist (d (mirutona-diagnostics))
    (save-excursion
      (goto-char (car d))
      ;; Lines and columns from 1, columns in bytes of UTF-8.
      (mirutona-say (format "%d:%d:%s:%s" (line-number-at-pos) 
                            (1+ (string-bytes (buffer-substring-no-properties (line-beginning-position) (point))))
                            (plist-get (cdr d) :code) (plist-get (cdr d) :message))))))

(setq flymake-no-changes-timeout 0.1)
(let* ((checker (getenv "MIRUTONA_CHECK"))
       (file (getenv "MIRUTONA_FILE"))
       (coding-system-for-read 'utf-8))
  (find-file file)
  (let ((server (eglot (list major-mode) (cons 'transient (file-name-directory file)) 'eglot-lsp-server
                       (list checker "--lsp") (if (eq major-mode 'java-mode) "java" "c"))))
    (unless (mirutona-wait (lambda () (and (eglot-managed-p) (progn (flymake-start) t) (flymake-diagnostics))) 20)
      (mirutona-say "no diagnostics")
      (mirutona-finish 1))
    (mirutona-print-diagnostics)
    (let ((note (seq-find (lambda (d) (equal (plist-get (cdr d) :code) "lost-brace")) (mirutona-diagnostics))))
      (unless note
        (mirutona-say "no note")
        (mirutona-finish 0))
      (let* ((line (plist-get (plist-get (plist-get (cdr note) :range) :start) :line))
             (actions (jsonrpc-request
                       server :textDocument/codeAction
                       (list :textDocument (eglot--TextDocumentIdentifier)
                             :range (list :start (list :line line :character 0) :end (list :line line :character 0))
                             :context (list :diagnostics (vector (cdr note)))))))
        (when (zerop (length actions))
          ;; No fix known: type the brace where the note says, as a person
          ;; would, and see the diagnostics follow the change.
          (mirutona-say "no fix")
          (goto-char (car note))
          (insert (if (string-match-p "{が" (plist-get (cdr note) :message)) " {" "} "))
          ;; eglot sends changes when Emacs is idle, which batch mode never is.
          (eglot--signal-textDocument/didChange)
          (mirutona-say (concat "typed: " (buffer-substring-no-properties (line-beginning-position) (line-end-position))))
          (mirutona-say (if (mirutona-wait (lambda () (flymake-start) (null (flymake-diagnostics))) 20)
                            "balanced" "still unbalanced"))
          (mirutona-print-diagnostics)
          (mirutona-finish 0))
        (let ((action (aref actions 0)))
          (mirutona-say (concat "fix: " (plist-get action :title)))
          (eglot--apply-workspace-edit (plist-get action :edit))
          (eglot--signal-textDocument/didChange)
          (dolist (l (split-string (buffer-string) "\n")) (mirutona-say (concat "| " l)))
          (mirutona-say (if (mirutona-wait (lambda () (flymake-start) (null (flymake-diagnostics))) 20)
                            "balanced" "still unbalanced"))
          (mirutona-print-diagnostics)
          (mirutona-finish 0))))))
