-- Neovim's own client of venoskal-make's language server, for
-- tests/editors_lsp.sh, which runs it headless in the draft's folder with
-- the manual's set-up in $EDITORS_SETUP (a Lua file). It opens the draft
-- $EDITORS_DRAFT, waits for the diagnostics that Neovim holds, applies the
-- quick fix of the last fault of line $EDITORS_FIX_LINE through
-- vim.lsp.buf.code_action, then source.fixAll the same way, saves the
-- draft, waits for the diagnostics of what it saved, and writes into the
-- folder $EDITORS_OUT:
--   opened    the diagnostics of the draft as opened, one a line:
--             "LINE COLUMN KIND MESSAGE", the column in bytes, from 1
--   actions   the title of each quick fix offered on that line
--   fixed     that line's text once its quick fix is applied
--   saved     the diagnostics of the saved draft, as in opened
-- or a line "failed: WHY" in $EDITORS_OUT/failed, and quits with status 1.

local out = os.getenv('EDITORS_OUT')
local LIMIT_MS = 60000

-- write_lines NAME LINES: the lines, each ended with LF, into $EDITORS_OUT/NAME.
local function write_lines(name, lines)
  local file = assert(io.open(out .. '/' .. name, 'wb'))
  for _, line in ipairs(lines) do
    file:write(line, '\n')
  end
  file:close()
end

-- fail WHY: says why, and ends Neovim with status 1.
local function fail(why)
  write_lines('failed', { 'failed: ' .. why })
  vim.cmd('cquit 1')
end

-- wait_for WHAT CONDITION: until CONDITION holds, or fails after the limit.
local function wait_for(what, condition)
  if not vim.wait(LIMIT_MS, condition, 20) then
    fail('no ' .. what .. ' within ' .. LIMIT_MS / 1000 .. ' s')
  end
end

-- Each version of a document that the server published diagnostics of; the
-- handler is wrapped, not replaced, so Neovim still takes them as it does.
local published = {}
local publish = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  publish(err, result, ctx, config)
  if result and result.version then
    published[result.uri] = result.version
  end
end

local buffer, uri

-- settle: waits until the server has published diagnostics of the buffer's
-- current version.
local function settle(what)
  wait_for('diagnostics of ' .. what, function()
    return published[uri] ~= nil and published[uri] == vim.lsp.util.buf_versions[buffer]
  end)
end

local KINDS = { [vim.diagnostic.severity.ERROR] = 'error', [vim.diagnostic.severity.WARN] = 'warning',
                [vim.diagnostic.severity.INFO] = 'note', [vim.diagnostic.severity.HINT] = 'hint' }

-- held: the diagnostics that Neovim holds for the buffer, in the order of
-- their places, as "LINE COLUMN KIND MESSAGE".
local function held()
  local lines = {}
  local diagnostics = vim.diagnostic.get(buffer)
  table.sort(diagnostics, function(a, b)
    if a.lnum ~= b.lnum then return a.lnum < b.lnum end
    return a.col < b.col
  end)
  for _, diagnostic in ipairs(diagnostics) do
    table.insert(lines, string.format('%d %d %s %s', diagnostic.lnum + 1, diagnostic.col + 1,
                                      KINDS[diagnostic.severity], diagnostic.message))
  end
  return lines
end

-- act KIND LINE: asks for the code actions of KIND at the last diagnostic
-- of LINE (from 0; nil: the first of the draft) through vim.lsp.buf.code_action, and
-- takes the first one of that kind where Neovim asks the user to choose
-- (vim.ui.select); returns the titles of those of that kind once the
-- buffer has changed.
local function act(kind, line)
  local diagnostics = vim.diagnostic.get(buffer, { lnum = line })
  table.sort(diagnostics, function(a, b) return a.lnum < b.lnum or a.lnum == b.lnum and a.col < b.col end)
  local at = diagnostics[line and #diagnostics or 1]
  if not at then
    fail('no diagnostic to act on, line ' .. tostring(line and line + 1))
  end
  vim.api.nvim_win_set_cursor(0, { at.lnum + 1, at.col })
  local titles, tick = nil, vim.api.nvim_buf_get_changedtick(buffer)
  vim.ui.select = function(items, _, on_choice)
    titles = {}
    local chosen
    for _, item in ipairs(items) do
      if item[2].kind == kind then
        table.insert(titles, item[2].title)
        chosen = chosen or item
      end
    end
    on_choice(chosen)
  end
  vim.lsp.buf.code_action({ only = { kind } })
  wait_for(kind .. ' code action applied', function()
    return titles ~= nil and vim.api.nvim_buf_get_changedtick(buffer) ~= tick
  end)
  return titles
end

-- The session: the set-up, the draft opened, its diagnostics, the quick
-- fix, source.fixAll, the draft saved and its diagnostics.
local function session()
  dofile(os.getenv('EDITORS_SETUP'))
  vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('EDITORS_DRAFT')))
  buffer = vim.api.nvim_get_current_buf()
  uri = vim.uri_from_bufnr(buffer)
  wait_for('language server for the draft', function()
    return next(vim.lsp.buf_get_clients(buffer)) ~= nil
  end)
  settle('the draft as opened')
  write_lines('opened', held())
  local line = tonumber(os.getenv('EDITORS_FIX_LINE')) - 1
  write_lines('actions', act('quickfix', line))
  write_lines('fixed', vim.api.nvim_buf_get_lines(buffer, line, line + 1, true))
  settle('the quick fix')
  act('source.fixAll', nil)
  vim.cmd('write')
  settle('the saved draft')
  write_lines('saved', held())
end

local ok, why = xpcall(session, debug.traceback)
if not ok then
  fail(tostring(why))
end
vim.cmd('qall!')
