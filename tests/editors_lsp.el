;;; editors_lsp.el --- eglot's session with venoskal-make's language server  -*- lexical-binding: t -*-

;; For tests/editors_lsp.sh, which runs Emacs on a terminal (eglot starts
;; its server and flymake its checks from the command loop, which batch
;; mode lacks) in the draft's folder, with the manual's set-up in
;; EDITORS_SETUP (a file of forms). Each step below is a command that the
;; command loop runs, as a key would, once the step before has settled: it
;; opens the draft EDITORS_DRAFT, waits for the diagnostics that flymake
;; holds, applies the quick fix of the last fault of line EDITORS_FIX_LINE
;; through `eglot-code-actions', then source.fixAll the same way, saves the
;; draft, waits for the diagnostics of what it saved, and writes into the
;; folder EDITORS_OUT:
;;   opened    the diagnostics of the draft as opened, one a line:
;;             "LINE COLUMN KIND MESSAGE", the column in characters, from 1
;;   actions   the title of each quick fix offered on that line
;;   fixed     that line's text once its quick fix is applied
;;   saved     the diagnostics of the saved draft, as in opened
;; or a line "failed: WHY" in EDITORS_OUT/failed, and ends with status 1.

;;; Code:

(require 'cl-lib)

(defconst editors-limit 60
  "Seconds to wait for a step to settle.")

(defun editors-write (name lines)
  "Write LINES, each ended with LF, in UTF-8, into EDITORS_OUT/NAME."
  (let ((coding-system-for-write 'utf-8-unix))
    (with-temp-file (expand-file-name name (getenv "EDITORS_OUT"))
      (dolist (line lines)
        (insert line "\n")))))

(defun editors-fail (why)
  "Say WHY the session failed, and end Emacs with status 1."
  (editors-write "failed" (list (concat "failed: " why)))
  (kill-emacs 1))

(unless (require 'eglot nil t)
  (editors-fail "eglot is not installed (Debian's elpa-eglot)"))

(condition-case failure
    (load (getenv "EDITORS_SETUP") nil t t)
  (error (editors-fail (format "the set-up failed: %S" failure))))

(defvar editors-published nil
  "Each document's last version that the server published diagnostics of.")

(cl-defmethod eglot-handle-notification :after
  (_server (_method (eql textDocument/publishDiagnostics)) &key uri version &allow-other-keys)
  "Note the VERSION of the document URI whose diagnostics came."
  (setf (alist-get uri editors-published nil nil #'equal) version))

(defvar editors-buffer nil
  "The draft's buffer.")

(defun editors-settled-p ()
  "Whether flymake holds the diagnostics of the draft as it is now."
  (and (buffer-live-p editors-buffer)
       (with-current-buffer editors-buffer
         (and eglot--managed-mode
              (not eglot--recent-changes)
              eglot--current-flymake-report-fn
              (equal (alist-get (eglot--path-to-uri buffer-file-name) editors-published nil nil #'equal)
                     eglot--versioned-identifier)))))

(defun editors-state ()
  "What the draft's buffer is waiting for."
  (if (not (buffer-live-p editors-buffer))
      "no draft open"
    (with-current-buffer editors-buffer
      (format "eglot %s, changes not sent %s, flymake started %s, published %S, version %s"
              (if eglot--managed-mode "on" "off") (if eglot--recent-changes "yes" "no")
              (if eglot--current-flymake-report-fn "yes" "no") editors-published
              eglot--versioned-identifier))))

(defun editors-held ()
  "The diagnostics that flymake holds for the draft, in the order of their
places, as \"LINE COLUMN KIND MESSAGE\"; eglot's \"SOURCE [CODE]: \" before
each message is left out."
  (with-current-buffer editors-buffer
    (save-excursion
      (save-restriction
        (widen)
        (mapcar
         (lambda (diagnostic)
           (goto-char (flymake-diagnostic-beg diagnostic))
           (format "%d %d %s %s" (line-number-at-pos) (1+ (- (point) (line-beginning-position)))
                   (pcase (flymake-diagnostic-type diagnostic)
                     ('eglot-error "error") ('eglot-warning "warning") ('eglot-note "note")
                     (other (format "%s" other)))
                   (replace-regexp-in-string "\\`venoskal-make \\[[^]]*\\]: " ""
                                             (flymake-diagnostic-text diagnostic))))
         (sort (flymake-diagnostics (point-min) (point-max))
               (lambda (a b) (< (flymake-diagnostic-beg a) (flymake-diagnostic-beg b)))))))))

(defvar editors-titles nil
  "The titles of the code actions last offered.")

(defun editors-act (kind beg end)
  "Ask eglot for the code actions of KIND between BEG and END, and apply
the one offered as `eglot-code-actions' does when called as a command;
note their titles."
  (with-current-buffer editors-buffer
    (let ((actions (eglot-code-actions beg end kind)))
      (setq editors-titles (mapcar (lambda (action) (plist-get action :title)) actions))
      ;; With more than one, eglot would ask which.
      (unless (= (length actions) 1)
        (editors-fail (format "not one %s code action offered, but %S" kind editors-titles)))
      (eglot-code-actions beg end kind t))))

(defun editors-fix-line ()
  "The line (from 1) whose quick fix is applied."
  (string-to-number (getenv "EDITORS_FIX_LINE")))

(defvar editors-steps
  (list
   ;; Opened as a user opens it: eglot-ensure starts the server after the
   ;; command, flymake its check.
   (lambda () (find-file (getenv "EDITORS_DRAFT")) (setq editors-buffer (current-buffer)))
   (lambda ()
     (editors-write "opened" (editors-held))
     (with-current-buffer editors-buffer
       (goto-char (point-min))
       (forward-line (1- (editors-fix-line)))
       (let ((last (car (sort (flymake-diagnostics (line-beginning-position) (line-end-position))
                              (lambda (a b) (> (flymake-diagnostic-beg a) (flymake-diagnostic-beg b)))))))
         (unless last
           (editors-fail (format "no diagnostic on line %d to act on" (editors-fix-line))))
         (editors-act "quickfix" (flymake-diagnostic-beg last) (flymake-diagnostic-end last))))
     (editors-write "actions" editors-titles))
   (lambda ()
     (with-current-buffer editors-buffer
       (goto-char (point-min))
       (forward-line (1- (editors-fix-line)))
       (editors-write "fixed" (list (buffer-substring-no-properties (line-beginning-position)
                                                                    (line-end-position))))
       (editors-act "source.fixAll" (point-min) (point-max))))
   (lambda () (with-current-buffer editors-buffer (save-buffer)))
   (lambda ()
     (editors-write "saved" (editors-held))
     (kill-emacs 0)))
  "The steps of the session, each run as a command once the one before has
settled.")

(defvar editors-since (float-time)
  "When the step before began.")

(defun editors-step ()
  "Run the next step of the session."
  (interactive)
  (let ((step (pop editors-steps)))
    (condition-case failure
        (funcall step)
      (error (editors-fail (format "%S" failure))))))

(global-set-key [f12] #'editors-step)
(global-set-key [f11] #'ignore)

(defun editors-poll ()
  "When the step before has settled, have the command loop run the next;
otherwise, once a second, a command that does nothing, as a user's key
would, after which flymake starts what it keeps for after a command. Fail
when a step has not settled within `editors-limit'."
  (let ((waited (- (float-time) editors-since)))
    (cond ((> waited editors-limit)
           (editors-fail (format "no diagnostics of the draft as it is within %d s, %d steps left (%s)"
                                 editors-limit (length editors-steps) (editors-state))))
          (unread-command-events)
          ((or (null editors-buffer) (editors-settled-p))
           (setq editors-since (float-time))
           (push 'f12 unread-command-events))
          ((> (- waited (truncate waited)) 0.95)
           (push 'f11 unread-command-events)))))

(run-with-timer 0.05 0.05 #'editors-poll)

;;; editors_lsp.el ends here
