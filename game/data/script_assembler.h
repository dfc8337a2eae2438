// ScriptAssembler: turns a level script written as text into the code words
// of a compiled script, with the argument layouts of the script opcode table.
//
// One instruction a line; ";" starts a comment; "name:" before an
// instruction (or alone) defines a label. Blocks:
//   SET v := a [op b]                      op: * - +
//   IF a op b [AND|OR c op d] ... [ELSE ...] ENDIF   op: == != < > <= >=
//   <test command> args ... [ELSE ...] ENDIF
//   ONCE_IF a op b ... ENDIF,  ONCE_IF_OWNER_IN_ZONE zone ... ENDIF
// Values: integers (kind 10), reals with a point (kind 20, where a real is
// read), variable names (kind 32785). Names of the level's lists are
// resolved to their index and appended when new; an integer in their place
// is taken as the index itself. JUMP takes a label.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/level_files_writer.h"

namespace Brask {

// "file:line: message".
class ScriptAssemblyError : public std::runtime_error {
  public:
    ScriptAssemblyError(const std::string& file, int line, const std::string& message);
    int Line() const { return m_line; }

  private:
    int m_line;
};

class ScriptAssembler {
  public:
    // Names go into the level's lists and once flags are taken from its
    // count, so every script of one level shares them.
    explicit ScriptAssembler(LevelDescription& level) : m_level(level) {}

    // The code words of one script; ScriptAssemblyError on the first fault.
    std::vector<std::int32_t> Assemble(std::string_view fileName, std::string_view text);

  private:
    LevelDescription& m_level;
};

} // namespace Brask
