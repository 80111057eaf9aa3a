;;; editors_land.el --- where Emacs goes on venoskal-make's reports  -*- lexical-binding: t -*-

;; For tests/editors_land.sh, which runs it in batch in the draft's folder:
;; the language environment EDITORS_LANGUAGE (none when empty), the
;; manual's set-up EDITORS_SETUP (a form), then M-x compile of
;; EDITORS_COMMAND. With EDITORS_MODE "land", for each next-error: the
;; buffer, the line, the character column of point (from 1) and the
;; character under it (U+XXXX); with "count", the line of the compilation
;; buffer that holds each message found, of any kind. One line each, in
;; UTF-8, to EDITORS_RESULT.

;;; Code:

(require 'compile)

(let ((language (getenv "EDITORS_LANGUAGE")))
  (unless (equal language "")
    (set-language-environment language)))
(eval (car (read-from-string (getenv "EDITORS_SETUP"))) t)

(defvar editors-finished nil
  "Whether the compilation has ended.")

(defun editors-compile ()
  "Run EDITORS_COMMAND as M-x compile does; its buffer once it has ended."
  (add-hook 'compilation-finish-functions
            (lambda (_buffer _how) (setq editors-finished t)))
  (let ((buffer (compile (getenv "EDITORS_COMMAND"))))
    (while (not editors-finished)
      (accept-process-output nil 0.1))
    buffer))

(defun editors-landings (buffer)
  "Where each next-error from the start of BUFFER goes, one line each."
  (let (lines)
    (with-current-buffer buffer
      (goto-char (point-min)))
    (condition-case failure
        (while t
          (next-error)
          (with-current-buffer (window-buffer (selected-window))
            (goto-char (window-point))
            (push (format "%s %d %d U+%04X" (buffer-name) (line-number-at-pos)
                          (1+ (- (point) (line-beginning-position)))
                          (or (char-after) 0))
                  lines)))
      ;; Past the last one.
      (user-error nil)
      (error (push (format "stopped: %s" (error-message-string failure)) lines)))
    (nreverse lines)))

(defun editors-messages (buffer)
  "The line of BUFFER that holds each message that compilation mode finds."
  (with-current-buffer buffer
    ;; Every message, even one at the place of the one before.
    (let ((compilation-skip-threshold 0)
          (compilation-skip-to-next-location nil)
          lines)
      (goto-char (point-min))
      (condition-case nil
          (while t
            (compilation-next-error 1)
            (push (buffer-substring-no-properties (line-beginning-position) (line-end-position))
                  lines))
        (user-error nil))
      (nreverse lines))))

(let* ((buffer (editors-compile))
       (lines (if (equal (getenv "EDITORS_MODE") "count")
                  (editors-messages buffer)
                (editors-landings buffer)))
       (coding-system-for-write 'utf-8-unix))
  (with-temp-file (getenv "EDITORS_RESULT")
    (dolist (line lines)
      (insert line "\n"))))

;;; editors_land.el ends here
