" Where Vim goes on venoskal-make's reports, for tests/editors_land.sh, which
" runs it in the draft's folder: $EDITORS_SETUP (the README's set-up), then
" $EDITORS_MAKE; for each valid entry of the quickfix list, :cc N, and the
" buffer, the line, the cursor's byte column and the character under it
" (U+XXXX), one line each, written to $EDITORS_RESULT.
execute $EDITORS_SETUP
execute $EDITORS_MAKE
let s:landed = []
let s:entries = getqflist()
for s:n in range(1, len(s:entries))
  if s:entries[s:n - 1].valid
    execute 'cc ' . s:n
    let s:char = matchstr(getline('.'), '\%' . col('.') . 'c.')
    call add(s:landed, printf('%s %d %d U+%04X', bufname('%'), line('.'), col('.'), char2nr(s:char)))
  endif
endfor
call writefile(s:landed, $EDITORS_RESULT)
qall!
