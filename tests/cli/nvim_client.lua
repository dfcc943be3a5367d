-- SPDX-License-Identifier: MIT
-- Neovim's own client, headless: starts the server, opens the file, waits for
-- the diagnostics and prints them, applies the note's quick fix when there is
-- one and prints the buffer and its diagnostics after it.
-- Environment: MIRUTONA_CHECK (the program), MIRUTONA_FILE, MIRUTONA_OUT.
local out = assert(io.open(os.getenv('MIRUTONA_OUT'), 'w'))
local function say(s) out:write(s, '\n') end
local function finish(status) out:close(); vim.cmd((status == 0 and 'qall!') or ('cquit ' .. status)) end

vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('MIRUTONA_FILE')))
local buf = vim.api.nvim_get_current_buf()
local id = vim.lsp.start_client({
  name = 'mirutona',
  cmd = { os.getenv('MIRUTONA_CHECK'), '--lsp' },
  root_dir = vim.fn.fnamemodify(os.getenv('MIRUTONA_FILE'), ':h'),
})
if not id then say('no client'); return finish(1) end
vim.lsp.buf_attach_client(buf, id)

local function print_diagnostics()
  local list = vim.diagnostic.get(buf)
  table.sort(list, function(a, b) return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col) end)
  for _, d in ipairs(list) do
    -- Lines and columns from 1, columns in bytes, as the checker's --column-unit=byte counts them.
    say(string.format('%d:%d:%s:%s', d.lnum + 1, d.col + 1, tostring(d.code), d.message))
  end
  return list
end

if not vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
  say('no diagnostics'); return finish(1)
end
local list = print_diagnostics()

local note
for _, d in ipairs(list) do
  if d.code == 'lost-brace' then note = d end
end
if note == nil then say('no note'); return finish(0) end

local client = vim.lsp.get_client_by_id(id)
local params = {
  textDocument = { uri = vim.uri_from_bufnr(buf) },
  range = { start = { line = note.lnum, character = 0 }, ['end'] = { line = note.lnum, character = 0 } },
  context = { diagnostics = { note.user_data and note.user_data.lsp or {} } },
}
local reply = client.request_sync('textDocument/codeAction', params, 10000, buf)
local actions = reply and reply.result or {}
if #actions == 0 then
  -- No fix known: type the brace where the note says, as a person would, and
  -- see the diagnostics follow the incremental change.
  say('no fix')
  local text = note.message:find('{が', 1, true) and ' {' or '} '
  vim.api.nvim_buf_set_text(buf, note.lnum, note.col, note.lnum, note.col, { text })
  say('typed: ' .. vim.api.nvim_buf_get_lines(buf, note.lnum, note.lnum + 1, false)[1])
  local settled = vim.wait(10000, function() return #vim.diagnostic.get(buf) == 0 end, 20)
  say(settled and 'balanced' or 'still unbalanced')
  print_diagnostics()
  return finish(0)
end
say('fix: ' .. actions[1].title)
vim.lsp.util.apply_workspace_edit(actions[1].edit, client.offset_encoding)
for _, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do say('| ' .. line) end
local settled = vim.wait(10000, function() return #vim.diagnostic.get(buf) == 0 end, 20)
say(settled and 'balanced' or 'still unbalanced')
print_diagnostics()
finish(0)
