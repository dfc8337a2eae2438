/*
 * Assembles one script in a single pass over its text, appending code words to one growing list.
 * Each line is cut into tokens, a leading label is taken off, and the command's entry in the
 * opcode table decides which method writes the operands. Forward jumps are first written with
 * offset 0 and filled in later: those of a block at its ENDIF or ELSE, those to labels after the
 * last line. List names and once flags go into the caller's level description, which outlives the
 * run, while words, open blocks and labels belong to one run. The first fault throws, so no
 * partial word list is returned.
 */
#include "game/data/script_assembler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "engine/core/path_utils.h"
#include "game/data/script_opcode_table.h"

namespace Brask {

ScriptAssemblyError::ScriptAssemblyError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), m_line(line) {}

namespace {

// The text is kept without its quotes, so the flag is what tells the name "5" from the number 5.
struct Token {
    std::string text;
    bool quoted = false;
};

// What the word holds depends on the kind: the integer itself, the whole part of a real, or the
// index of a variable.
struct Value {
    std::int32_t kind = SCRIPT_KIND_INT;
    std::int32_t word = 0;
    std::int32_t fraction = 0; // reals only
};

// The kind decides whether ELSE is accepted; ENDIF closes both.
enum class BlockKind { If, Once };

// One open block on the stack. The line is where it was opened, so that a missing ENDIF is
// reported there and not at the end of the text.
struct Block {
    BlockKind kind;
    int line;
    std::vector<std::size_t> fixups; // offset words that jump to the block's end
    std::size_t elseFixup = 0;       // IF: the offset word that jumps past the body
    bool hasElse = false;
};

// A JUMP waiting for its label, which may be defined further down. The position is that of the
// offset word, and the line is kept for the error about an undefined label.
struct LabelUse {
    std::string name;
    std::size_t at;
    int line;
};

// The casts matter: the character class functions are undefined for negative values, which a plain
// char can hold for bytes above 127.
bool IsIdentifier(std::string_view text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The whole text has to be a number that fits 32 bits: "12a", "1.5" and "3000000000" all fail. On
// failure the value may already have been overwritten, as "1.5" leaves 1 in it, so callers use it
// only after success.
bool ParseInt(std::string_view text, std::int32_t& value) {
    // from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// "-1.25" gives w1 -1 and w2 -2500000; at most seven decimals.
bool ParseReal(std::string_view text, std::int32_t& whole, std::int32_t& fraction) {
    // Without a point the text is no real, which keeps plain integers in the integer kind.
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return false;
    std::string_view head = text.substr(0, point);
    std::string_view tail = text.substr(point + 1);
    bool negative = false;
    if (!head.empty() && (head[0] == '-' || head[0] == '+')) {
        negative = head[0] == '-';
        head.remove_prefix(1);
    }
    // One side of the point may be empty, so ".5" and "5." pass and "." does not.
    if ((head.empty() && tail.empty()) || tail.size() > 7) return false;
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(head) || !digits(tail)) return false;
    std::int64_t w = 0;
    for (char c : head) {
        w = w * 10 + (c - '0');
        // Tested after every digit, so a long row of digits cannot overflow the 64-bit sum. The
        // limit applies before the sign, hence -2147483648.0 is refused too.
        if (w > 0x7FFFFFFF) return false;
    }
    // Missing decimals count as zeros, which fixes the scale at ten millionths: ".05" gives 500000
    // and ".5" gives 5000000.
    std::int32_t f = 0;
    for (std::size_t i = 0; i < 7; ++i)
        f = f * 10 + (i < tail.size() ? tail[i] - '0' : 0);
    whole = static_cast<std::int32_t>(negative ? -w : w);
    // Both parts carry the sign, because a whole part of zero cannot: "-0.5" gives 0 and -5000000.
    fraction = negative ? -f : f;
    return true;
}

// Holds the state of one script. Run moves the words out at its end, so an instance serves for one
// run.
class Assembly {
  public:
    Assembly(LevelDescription& level, std::string_view fileName) : m_level(level), m_file(fileName) {}

    std::vector<std::int32_t> Run(std::string_view text) {
        std::size_t start = 0;
        // The limit is inclusive so that empty text, or the empty rest after a final newline,
        // still passes as a blank line. After a last line without a newline, start becomes size +
        // 1 and the loop ends.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            ++m_line;
            Line(text.substr(start, end - start));
            start = end + 1;
        }
        if (!m_blocks.empty()) {
            // Fail reports the current line, so it is first set back to the line of the innermost
            // open block.
            m_line = m_blocks.back().line;
            Fail("block without ENDIF");
        }
        // Labels can be resolved only now, when all of them are known. A label after the last
        // instruction gives a jump to just past the final word.
        for (const LabelUse& use : m_labelUses) {
            auto it = m_labels.find(use.name);
            if (it == m_labels.end()) {
                m_line = use.line;
                Fail("undefined label " + use.name);
            }
            Patch(use.at, it->second);
        }
        return std::move(m_words);
    }

  private:
    [[noreturn]] void Fail(const std::string& message) const {
        throw ScriptAssemblyError(m_file, m_line, message);
    }

    // Tokens are parted by white space alone, so operators need spaces around them: "v := 1" gives
    // three tokens, "v:=1" only one. A carriage return counts as white space, so both line ending
    // styles read alike.
    std::vector<Token> Tokenize(std::string_view line) const {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == ';') break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            Token token;
            if (c == '"') {
                // The search runs to the next quote whatever lies between, so a quoted name may
                // hold spaces and ";". There is no escape for a quote inside it.
                const std::size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos) Fail("unclosed quote");
                token.text = std::string(line.substr(i + 1, close - i - 1));
                token.quoted = true;
                i = close + 1;
            } else {
                std::size_t j = i;
                while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) &&
                       line[j] != ';')
                    ++j;
                token.text = std::string(line.substr(i, j - i));
                i = j;
            }
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

    void Line(std::string_view line) {
        std::vector<Token> tokens = Tokenize(line);
        if (!tokens.empty() && !tokens[0].quoted && tokens[0].text.size() > 1 &&
            tokens[0].text.back() == ':' && tokens[0].text != ":=") {
            const std::string name = tokens[0].text.substr(0, tokens[0].text.size() - 1);
            if (!IsIdentifier(name)) Fail("bad label name " + name);
            // A label stands for the position of the next word to be written. Alone on a line, it
            // therefore names the next instruction below.
            if (!m_labels.emplace(name, m_words.size()).second) Fail("label " + name + " defined twice");
            tokens.erase(tokens.begin());
        }
        if (tokens.empty()) return;
        // Commands match in any case, while labels and names keep theirs and must be spelled
        // alike.
        const std::string command = Zarngen::ToUpperCopy(tokens[0].text);
        const std::vector<Token> args(tokens.begin() + 1, tokens.end());
        // These two are handled before the table lookup because they have no opcode of their own:
        // ELSE writes an ordinary JUMP and ENDIF writes nothing.
        if (command == "ELSE") return Else(args);
        if (command == "ENDIF") return EndIf(args);
        const ScriptOpcode* op = tokens[0].quoted ? nullptr : FindScriptOpcode(command);
        if (op == nullptr) Fail("unknown command " + tokens[0].text);
        Emit(op->opcode);
        switch (op->layout) {
        case ScriptLayout::Set:
            return Set(args);
        case ScriptLayout::Condition:
            Condition(args);
            return OpenIf();
        // The order of words is opcode, flag index, jump, condition, jump, then the body. Both
        // jumps lead to the ENDIF.
        case ScriptLayout::OnceIf: {
            const std::vector<std::size_t> jumps = OnceHead();
            Condition(args);
            return OpenOnce(jumps);
        }
        case ScriptLayout::OnceIfOwnerInZone: {
            const std::vector<std::size_t> jumps = OnceHead();
            Arguments(*op, args);
            return OpenOnce(jumps);
        }
        case ScriptLayout::SkipArguments:
            return SkipArguments(args);
        case ScriptLayout::Jump:
            if (args.size() != 1) Fail("JUMP takes 1 argument, got " + std::to_string(args.size()));
            return JumpTo(args[0]);
        case ScriptLayout::Arguments:
            Arguments(*op, args);
            // A test command is followed by the same jump and block as IF, so it needs its own
            // ENDIF.
            if (op->test) OpenIf();
            return;
        case ScriptLayout::NoOp:
            return;
        }
    }

    void Emit(std::int32_t word) { m_words.push_back(word); }

    // Emits a JUMP whose offset is patched later; answers the offset word.
    std::size_t EmitJump() {
        Emit(SCRIPT_OP_JUMP);
        Emit(0);
        return m_words.size() - 1;
    }

    // Offsets count from the word after the offset word. With the offset at 5 and the target at 12
    // it is 6; with the offset at 9 and the target at 2 it is -8.
    void Patch(std::size_t at, std::size_t target) {
        m_words[at] =
            static_cast<std::int32_t>(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(at + 1));
    }

    void JumpTo(const Token& label) {
        if (!IsIdentifier(label.text) || label.quoted) Fail("JUMP needs a label, got " + label.text);
        Emit(0);
        m_labelUses.push_back({label.text, m_words.size() - 1, m_line});
    }

    // The jump stands between the test and the body. "IF a == 1" at word 0 puts the operands and
    // the operator in words 1 to 5, the jump in 6 and 7, and the body from 8 on.
    void OpenIf() { m_blocks.push_back(Block{BlockKind::If, m_line, {EmitJump()}, 0, false}); }

    // Takes the level's next free once flag, so no two once blocks assembled into the same level
    // share one, even across scripts.
    std::vector<std::size_t> OnceHead() {
        Emit(m_level.onceFlagCount++);
        return {EmitJump()};
    }

    void OpenOnce(std::vector<std::size_t> jumps) {
        jumps.push_back(EmitJump());
        m_blocks.push_back(Block{BlockKind::Once, m_line, std::move(jumps), 0, false});
    }

    void Else(const std::vector<Token>& args) {
        if (!args.empty()) Fail("ELSE takes no arguments");
        // ELSE belongs to the innermost open block, so inside a once block it is refused even when
        // an IF lies around that.
        if (m_blocks.empty() || m_blocks.back().kind != BlockKind::If || m_blocks.back().hasElse)
            Fail("ELSE without IF");
        Block& block = m_blocks.back();
        // The jump that ends the first body has to be written before the test's jump is patched,
        // so that the latter lands behind it. With the test's offset at 7 and a body in 8 to 13,
        // this jump takes 14 and 15 and the test's offset becomes 16 - 8 = 8.
        const std::size_t past = EmitJump();
        Patch(block.fixups[0], m_words.size());
        // The test's jump is settled, so ENDIF must patch the new one in its place.
        block.fixups[0] = past;
        block.hasElse = true;
    }

    void EndIf(const std::vector<Token>& args) {
        if (!args.empty()) Fail("ENDIF takes no arguments");
        if (m_blocks.empty()) Fail("ENDIF without IF");
        for (std::size_t at : m_blocks.back().fixups)
            Patch(at, m_words.size());
        m_blocks.pop_back();
    }

    std::int32_t Variable(const std::string& name) { return Resolve(LevelList::Vars, name); }

    // New names go at the end only, so indices already written into code words, also those of
    // earlier scripts, stay valid.
    std::int32_t Resolve(LevelList list, const std::string& name) {
        std::vector<std::string>& names = m_level.List(list);
        auto it = std::find(names.begin(), names.end(), name);
        if (it != names.end()) return static_cast<std::int32_t>(it - names.begin());
        names.push_back(name);
        return static_cast<std::int32_t>(names.size() - 1);
    }

    // An integer, a real (when allowed) or a variable.
    Value ParseValue(const Token& token, bool realAllowed) {
        Value value;
        if (!token.quoted && ParseInt(token.text, value.word)) return value;
        if (!token.quoted && ParseReal(token.text, value.word, value.fraction)) {
            if (!realAllowed) Fail("a real where an integer is read: " + token.text);
            value.kind = SCRIPT_KIND_REAL;
            return value;
        }
        // A name not seen before passes here and becomes a new variable of the level.
        if (token.quoted || !IsIdentifier(token.text)) Fail("bad value " + token.text);
        value.kind = SCRIPT_KIND_VAR;
        value.word = Variable(token.text);
        return value;
    }

    void EmitValue(const Value& value) {
        Emit(value.kind);
        Emit(value.word);
        if (value.kind == SCRIPT_KIND_REAL) Emit(value.fraction);
    }

    std::int32_t CompareOperator(const std::string& text) {
        if (text == "==") return SCRIPT_CMP_EQUAL;
        if (text == "<") return SCRIPT_CMP_LESS;
        if (text == ">") return SCRIPT_CMP_GREATER;
        if (text == ">=") return SCRIPT_CMP_GREATER_EQUAL;
        if (text == "<=") return SCRIPT_CMP_LESS_EQUAL;
        if (text == "!=") return SCRIPT_CMP_NOT_EQUAL;
        Fail("unknown comparison " + text);
    }

    // Expects three tokens at the pointer. Both operands are written before the operator, though
    // it stands between them in the text.
    void Comparison(const Token* at) {
        EmitValue(ParseValue(at[0], false));
        EmitValue(ParseValue(at[2], false));
        Emit(CompareOperator(at[1].text));
    }

    void Condition(const std::vector<Token>& args) {
        if (args.size() == 3) return Comparison(args.data());
        if (args.size() != 7) Fail("a condition is a op b [AND|OR c op d]");
        const std::string join = Zarngen::ToUpperCopy(args[3].text);
        if (join != "AND" && join != "OR") Fail("unknown join " + args[3].text);
        // In "a op b AND c op d" the second comparison starts at token 4, behind the join, whose
        // own word is written last.
        Comparison(args.data());
        Comparison(args.data() + 4);
        Emit(join == "AND" ? SCRIPT_JOIN_BOTH : SCRIPT_JOIN_EITHER);
    }

    void Set(const std::vector<Token>& args) {
        if ((args.size() != 3 && args.size() != 5) || args[1].text != ":=")
            Fail("SET is v := a, or v := a op b");
        if (args[0].quoted || !IsIdentifier(args[0].text)) Fail("SET needs a variable, got " + args[0].text);
        // The target takes three words: kind, index and a zero. With n at index 3, "SET n := n +
        // 1" gives 32785 3 0, then 32785 3, then 10 1, then the operator; the short form stops
        // after the first value.
        Emit(SCRIPT_KIND_VAR);
        Emit(Variable(args[0].text));
        Emit(0);
        EmitValue(ParseValue(args[2], false));
        if (args.size() == 3) return;
        std::int32_t op = 0;
        if (args[3].text == "*")
            op = SCRIPT_SET_MULTIPLY;
        else if (args[3].text == "-")
            op = SCRIPT_SET_SUBTRACT;
        else if (args[3].text == "+")
            op = SCRIPT_SET_ADD;
        else
            Fail("unknown SET operator " + args[3].text);
        EmitValue(ParseValue(args[4], false));
        Emit(op);
    }

    void SkipArguments(const std::vector<Token>& args) {
        // The number counts arguments, not words. Each argument adds two words, since reals are
        // refused here.
        Emit(static_cast<std::int32_t>(args.size()));
        for (const Token& token : args)
            EmitValue(ParseValue(token, false));
    }

    void Arguments(const ScriptOpcode& op, const std::vector<Token>& args) {
        if (args.size() != op.argCount)
            Fail(std::string(op.name) + " takes " + std::to_string(op.argCount) + " arguments, got " +
                 std::to_string(args.size()));
        for (std::size_t k = 0; k < args.size(); ++k) {
            const ScriptArg& arg = op.args[k];
            const Token& token = args[k];
            switch (arg.kind) {
            case ScriptArgKind::Word:
                // A bare word without a kind before it, unlike the other argument kinds.
                Emit(Word(arg.list, token));
                break;
            case ScriptArgKind::Int:
                EmitValue(ParseValue(token, false));
                break;
            case ScriptArgKind::Real:
                EmitValue(ParseValue(token, true));
                break;
            case ScriptArgKind::Result:
                // The command stores into this operand, so a literal is refused.
                if (token.quoted || !IsIdentifier(token.text))
                    Fail("a result needs a variable, got " + token.text);
                Emit(SCRIPT_KIND_VAR);
                Emit(Variable(token.text));
                break;
            }
        }
    }

    std::int32_t Word(ScriptNameList list, const Token& token) {
        std::int32_t number = 0;
        const bool isNumber = !token.quoted && ParseInt(token.text, number);
        if (list == ScriptNameList::Plain) {
            if (!isNumber) Fail("a number is needed, got " + token.text);
            return number;
        }
        // A quoted number is not a number here, so a list entry named "12" can still be reached by
        // its name.
        if (isNumber) return number;
        if (token.text.empty()) Fail("empty name");
        if (list == ScriptNameList::Animation) {
            // Animation names form a fixed table, so an unknown one is an error and is not
            // appended. The search leaves out the table's last entry.
            for (std::size_t i = 0; i + 1 < ScriptAnimNames.size(); ++i)
                if (ScriptAnimNames[i] == token.text) return static_cast<std::int32_t>(i);
            Fail("unknown animation " + token.text);
        }
        return Resolve(LevelListOf(list), token.text);
    }

    static LevelList LevelListOf(ScriptNameList list) {
        switch (list) {
        case ScriptNameList::Character:
            return LevelList::Character;
        case ScriptNameList::Gen:
            return LevelList::Gen;
        case ScriptNameList::Script:
            return LevelList::Script;
        case ScriptNameList::Sample:
            return LevelList::Sample;
        case ScriptNameList::Zone:
            return LevelList::Zone;
        case ScriptNameList::Room:
            return LevelList::Room;
        case ScriptNameList::ZoneFile:
            return LevelList::ZoneFile;
        case ScriptNameList::Object:
            return LevelList::Object;
        case ScriptNameList::ActionPoint:
            return LevelList::ActionPoint;
        case ScriptNameList::CharacterActionPoint:
            return LevelList::CharacterActionPoint;
        case ScriptNameList::Trajectory:
            return LevelList::Trajectory;
        // Word settles these two kinds before it calls this method, so the return below only gives
        // every path a value.
        case ScriptNameList::Plain:
        case ScriptNameList::Animation:
            break;
        }
        return LevelList::Vars;
    }

    LevelDescription& m_level;
    std::string m_file;
    int m_line = 0;
    std::vector<std::int32_t> m_words;
    std::vector<Block> m_blocks;
    std::map<std::string, std::size_t> m_labels;
    std::vector<LabelUse> m_labelUses;
};

} // namespace

std::vector<std::int32_t> ScriptAssembler::Assemble(std::string_view fileName, std::string_view text) {
    // A fresh Assembly for each call keeps labels and blocks local to one script; the level is
    // what scripts share.
    return Assembly(m_level, fileName).Run(text);
}

} // namespace Brask
