/*
 * Evaluates calculator code in postfix notation: values are pushed, and an operator pops its
 * operands and pushes its result. Parse turns a text into a Program, checking words, references
 * and stack depth beforehand, so that Evaluate only has to carry out the operations. Execute joins
 * them in a fixed order: an injected failure, then a parse error, then the evaluation. Programs
 * are kept by their text, those with errors included, and the evaluation stack is reused between
 * calls.
 */
#include "bench/state/calculator.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <system_error>

#include "model/quotient.h"

namespace bench {

namespace calculator_code {

namespace {

// Two words may share an opcode, as "!" and "not" do; their operand counts must then agree,
// because OperandCount takes the first row it finds.
struct OperatorRow {
    std::string_view word;
    Opcode opcode;
    std::size_t operands;
};

// One row per operator word; every operator pushes one result.
constexpr OperatorRow Operators[] = {
    // word         opcode                      operands
    {.word = "+",   .opcode = Opcode::Add,            .operands = 2},
    {.word = "-",   .opcode = Opcode::Subtract,       .operands = 2},
    {.word = "*",   .opcode = Opcode::Multiply,       .operands = 2},
    {.word = "/",   .opcode = Opcode::Divide,         .operands = 2},
    {.word = "%",   .opcode = Opcode::Remainder,      .operands = 2},
    {.word = "==",  .opcode = Opcode::Equal,          .operands = 2},
    {.word = "!=",  .opcode = Opcode::NotEqual,       .operands = 2},
    {.word = "<",   .opcode = Opcode::Less,           .operands = 2},
    {.word = ">",   .opcode = Opcode::Greater,        .operands = 2},
    {.word = "<=",  .opcode = Opcode::LessOrEqual,    .operands = 2},
    {.word = ">=",  .opcode = Opcode::GreaterOrEqual, .operands = 2},
    {.word = "and", .opcode = Opcode::And,            .operands = 2},
    {.word = "or",  .opcode = Opcode::Or,             .operands = 2},
    {.word = "!",   .opcode = Opcode::Not,            .operands = 1},
    {.word = "not", .opcode = Opcode::Not,            .operands = 1},
    {.word = "neg", .opcode = Opcode::Negate,         .operands = 1},
    {.word = "abs", .opcode = Opcode::Absolute,       .operands = 1},
    {.word = "min", .opcode = Opcode::Minimum,        .operands = 2},
    {.word = "max", .opcode = Opcode::Maximum,        .operands = 2},
};

const OperatorRow *FindOperator(std::string_view word)
{
    for (const OperatorRow &row : Operators)
        if (row.word == word)
            return &row;
    return nullptr;
}

std::size_t OperandCount(Opcode opcode)
{
    for (const OperatorRow &row : Operators)
        if (row.opcode == opcode)
            return row.operands;
    // Push, the reads and the write have no row; Evaluate handles them before it asks for a count.
    return 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNameCharacter(char c)
{
    // A name may hold spaces and tabs but no line breaks; a unit may hold neither.
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ' ' || c == '\t';
}

bool IsUnitCharacter(char c) { return IsNameCharacter(c) && !IsBlank(c); }

// The shape of a number, checked by hand so that words such as "inf", "nan"
// or "0x10" are not taken for numbers.
bool LooksLikeNumber(std::string_view word)
{
    std::size_t at = 0;
    // Moves past a run of digits and returns its length; 0 leaves `at` where it was.
    auto digits = [&] {
        std::size_t start = at;
        while (at < word.size() && IsDigit(word[at]))
            ++at;
        return at - start;
    };
    if (at < word.size() && (word[at] == '+' || word[at] == '-'))
        ++at;
    std::size_t mantissa = digits();
    if (at < word.size() && word[at] == '.') {
        ++at;
        // Digits on both sides of the point are counted together, so "5." and ".5" pass and "."
        // alone does not.
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        ++at;
        if (at < word.size() && (word[at] == '+' || word[at] == '-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    // Anything left over rules the word out: "1.2.3" stops at its second point.
    return at == word.size();
}

// Good for one text only, since Run moves the program out. Word and Reference take the position
// where an item starts and return where to go on; errors travel through Fail into the program
// instead. The code is held as a view, so its text must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view code) : code_(code) {}

    Program Run()
    {
        std::size_t at = SkipBlanks(0);
        // Each round either moves past at least one character or records an error, so the loop
        // ends.
        while (at < code_.size() && program_.error.empty()) {
            if (code_[at] == '(')
                at = Reference(at);
            else if (code_[at] == ')')
                Fail("unexpected ')'", at);
            else
                at = Word(at);
            at = SkipBlanks(at);
        }
        // Without this, the operations read before the error would stay in the program.
        if (!program_.error.empty())
            program_.operations.clear();
        // A member is not moved by a plain return; without std::move the program would be copied.
        return std::move(program_);
    }

private:
    std::size_t SkipBlanks(std::size_t at) const
    {
        while (at < code_.size() && IsBlank(code_[at]))
            ++at;
        return at;
    }

    // Blanks are trimmed from both ends of [begin, end).
    std::string_view Trimmed(std::size_t &begin, std::size_t end) const
    {
        // `begin` is changed for the caller, who needs the trimmed start for error columns. `end`
        // is the place of a ',' or ')', which stops SkipBlanks, so `begin` cannot pass it.
        begin = SkipBlanks(begin);
        while (end > begin && IsBlank(code_[end - 1]))
            --end;
        return code_.substr(begin, end - begin);
    }

    void Fail(std::string_view what, std::size_t at)
    {
        // The first error is kept and later ones are dropped. `at` counts from 0, the column in
        // the message from 1.
        if (program_.error.empty())
            program_.error = std::string(what) + " at column " + std::to_string(at + 1) + " in \"" +
                             std::string(code_) + "\"";
    }

    // Keeps the stack's depth, so that no evaluation can pop an empty stack.
    void Add(Operation operation, std::size_t pops, std::size_t pushes, std::string_view item)
    {
        // "1 +" fails here: '+' needs 2 values, the stack holds 1.
        if (depth_ < pops) {
            Fail("'" + std::string(item) + "' needs " + std::to_string(pops) + (pops == 1 ? " value" : " values") +
                     ", the stack holds " + std::to_string(depth_),
                 operation.column - 1);
            return;
        }
        // The depth is followed as the evaluation will have it, and the highest is kept: "1 2 +"
        // goes 1, 2, 1 and gives a stack_depth of 2.
        depth_ = depth_ - pops + pushes;
        if (depth_ > program_.stack_depth)
            program_.stack_depth = depth_;
        program_.operations.push_back(std::move(operation));
    }

    // An operator or a number; returns where it ends.
    std::size_t Word(std::size_t begin)
    {
        std::size_t end = begin;
        // A parenthesis ends a word as a blank does, so "2(L:X, number)" is a number followed by a
        // reference.
        while (end < code_.size() && !IsBlank(code_[end]) && code_[end] != '(' && code_[end] != ')')
            ++end;
        std::string_view word = code_.substr(begin, end - begin);
        // Operators are tried first: "+" and "-" alone are operators, while "+5" and "-5" match no
        // row and go on as numbers.
        if (const OperatorRow *row = FindOperator(word)) {
            Add({.opcode = row->opcode, .column = begin + 1}, row->operands, 1, word);
            return end;
        }
        if (!LooksLikeNumber(word)) {
            Fail("unknown word '" + std::string(word) + "'", begin);
            return end;
        }
        // from_chars takes no leading '+'.
        std::string_view digits = word.front() == '+' ? word.substr(1) : word;
        double number = 0.0;
        auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The shape has been checked already, so what fails here is a value a double cannot hold,
        // such as 1e999.
        if (error != std::errc() || last != digits.data() + digits.size()) {
            Fail("number '" + std::string(word) + "' out of range", begin);
            return end;
        }
        Add({.opcode = Opcode::Push, .number = number, .column = begin + 1}, 0, 1, word);
        return end;
    }

    // "(L:NAME, unit)", "(>L:NAME, unit)" or "(A:NAME, unit)" starting at the
    // '(' at `open`; returns where it ends.
    std::size_t Reference(std::size_t open)
    {
        // The search stops at either parenthesis: references do not nest, and a second '(' before
        // the ')' means that the first was not closed.
        std::size_t close = code_.find_first_of("()", open + 1);
        if (close == std::string_view::npos || code_[close] != ')') {
            Fail("missing ')' for '('", open);
            return code_.size();
        }
        std::string_view item = code_.substr(open, close + 1 - open);

        std::size_t at = SkipBlanks(open + 1);
        bool write = at < close && code_[at] == '>';
        // Blanks may stand before '>' but not after it, nor between the letter and its ':'.
        if (write)
            ++at;
        // The length is checked first, so that both characters read lie inside the parentheses.
        if (at + 1 >= close || (code_[at] != 'L' && code_[at] != 'A') || code_[at + 1] != ':') {
            Fail(write ? "expected 'L:' after '>'" : "expected 'L:', '>L:' or 'A:' after '('", at);
            return close + 1;
        }
        bool local = code_[at] == 'L';
        if (write && !local) {
            Fail("A-variables cannot be written", at);
            return close + 1;
        }

        std::size_t name_begin = at + 2;
        std::size_t comma = code_.find(',', name_begin);
        // The search for a comma runs on through the whole text, so one found after `close`
        // belongs to a later item and does not count.
        if (comma == std::string_view::npos || comma > close) {
            Fail("missing ', unit' before ')'", close);
            return close + 1;
        }
        std::string_view name = Trimmed(name_begin, comma);
        if (name.empty()) {
            Fail("missing variable name", name_begin);
            return close + 1;
        }
        for (std::size_t i = 0; i < name.size(); ++i)
            if (!IsNameCharacter(name[i])) {
                Fail("unexpected '" + std::string(1, name[i]) + "' in a variable name", name_begin + i);
                return close + 1;
            }

        std::size_t unit_begin = comma + 1;
        std::string_view unit = Trimmed(unit_begin, close);
        if (unit.empty()) {
            Fail("missing unit", close);
            return close + 1;
        }
        for (std::size_t i = 0; i < unit.size(); ++i)
            if (!IsUnitCharacter(unit[i])) {
                Fail("unexpected '" + std::string(1, unit[i]) + "' in a unit", unit_begin + i);
                return close + 1;
            }

        // The unit has to be there and well formed, but only the name goes into the operation; no
        // conversion takes place in the evaluation.
        Operation operation{.opcode = write   ? Opcode::WriteLocal
                                      : local ? Opcode::ReadLocal
                                              : Opcode::ReadSimulation,
                            .name = std::string(name),
                            .column = open + 1};
        // A read pushes one value; a write pops one and pushes none, so "5 (>L:X, number)" leaves
        // the stack empty.
        Add(std::move(operation), write ? 1 : 0, write ? 0 : 1, item);
        return close + 1;
    }

    std::string_view code_;
    Program program_{};
    // Values on the stack after the operations added so far.
    std::size_t depth_ = 0;
};

// Everything but zero is true, NaN included, because NaN compares unequal to 0.
bool Truth(double value) { return value != 0.0; }

double FromTruth(bool value) { return value ? 1.0 : 0.0; }

double Unary(Opcode opcode, double value)
{
    switch (opcode) {
    case Opcode::Not: return FromTruth(!Truth(value));
    case Opcode::Negate: return -value;
    case Opcode::Absolute: return std::fabs(value);
    default: assert(!"not a unary operator"); return 0.0;
    }
}

double Binary(Opcode opcode, double left, double right)
{
    switch (opcode) {
    case Opcode::Add: return left + right;
    case Opcode::Subtract: return left - right;
    case Opcode::Multiply: return left * right;
    case Opcode::Divide: return Quotient(left, right);
    // The result takes the sign of the left operand: "-7 3 %" gives -1.
    case Opcode::Remainder: return std::fmod(left, right);
    case Opcode::Equal: return FromTruth(left == right);
    case Opcode::NotEqual: return FromTruth(left != right);
    case Opcode::Less: return FromTruth(left < right);
    case Opcode::Greater: return FromTruth(left > right);
    case Opcode::LessOrEqual: return FromTruth(left <= right);
    case Opcode::GreaterOrEqual: return FromTruth(left >= right);
    // Both operands have been evaluated by now, so an unknown variable fails the code even where
    // the other side would settle the answer.
    case Opcode::And: return FromTruth(Truth(left) && Truth(right));
    case Opcode::Or: return FromTruth(Truth(left) || Truth(right));
    // With one NaN operand, fmin and fmax return the other one.
    case Opcode::Minimum: return std::fmin(left, right);
    case Opcode::Maximum: return std::fmax(left, right);
    default: assert(!"not a binary operator"); return 0.0;
    }
}

std::string Where(const Operation &operation, std::string_view code)
{
    return " at column " + std::to_string(operation.column) + " in \"" + std::string(code) + "\"";
}

// `stack` is the caller's, reused so that an evaluation allocates nothing.
Calculator::Result Evaluate(const Program &program, std::string_view code, CalculatorVariables &variables,
                            std::vector<double> &stack)
{
    // Clearing keeps the capacity, and reserving the program's highest depth means that no push
    // below has to grow the stack.
    stack.clear();
    stack.reserve(program.stack_depth);
    // The parser has checked every operation's operands against the depth.
    auto pop = [&stack] {
        assert(!stack.empty());
        double value = stack.back();
        stack.pop_back();
        return value;
    };
    for (const Operation &operation : program.operations) {
        switch (operation.opcode) {
        case Opcode::Push: stack.push_back(operation.number); break;
        case Opcode::ReadLocal:
        case Opcode::ReadSimulation: {
            bool local = operation.opcode == Opcode::ReadLocal;
            std::optional<double> value =
                local ? variables.ReadLocal(operation.name) : variables.ReadSimulation(operation.name);
            // An unknown variable ends the evaluation at once; values written by earlier
            // operations stay written.
            if (!value)
                return {.evaluated = false,
                        .number = 0.0,
                        .error = std::string(local ? "unknown L-variable " : "unknown A-variable ") +
                                 operation.name + Where(operation, code)};
            stack.push_back(*value);
            break;
        }
        case Opcode::WriteLocal: variables.WriteLocal(operation.name, pop()); break;
        // What remains are the operators, each with one operand or two.
        default:
            if (OperandCount(operation.opcode) == 1) {
                stack.push_back(Unary(operation.opcode, pop()));
            } else {
                // The right operand was pushed last and comes off first: "7 2 -" pops 2, then 7,
                // and gives 5.
                double right = pop();
                double left = pop();
                stack.push_back(Binary(operation.opcode, left, right));
            }
        }
    }
    // The top value is the result and values below it are passed over; code that leaves nothing,
    // such as a lone write, gives 0.
    return {.evaluated = true, .number = stack.empty() ? 0.0 : stack.back(), .error = {}};
}

} // namespace

Program Parse(std::string_view code) { return Parser(code).Run(); }

} // namespace calculator_code

Calculator::Result Calculator::Execute(std::string_view code, CalculatorVariables &variables)
{
    // Asked before parsing, so even text that does not parse can be made to fail, and a failing
    // text carries out none of its writes.
    if (!failing_.empty() && failing_.contains(code))
        return {.evaluated = false, .number = 0.0, .error = "\"" + std::string(code) + "\" was made to fail"};
    const calculator_code::Program &program = Parsed(code);
    if (!program.error.empty())
        return {.evaluated = false, .number = 0.0, .error = program.error, .unparsable = true};
    return calculator_code::Evaluate(program, code, variables, stack_);
}

void Calculator::InjectFailure(std::string_view code) { failing_.emplace(code); }

void Calculator::ClearFailure(std::string_view code)
{
    if (auto found = failing_.find(code); found != failing_.end())
        failing_.erase(found);
}

std::size_t Calculator::ParsedTextCount() const { return programs_.size(); }

const calculator_code::Program &Calculator::Parsed(std::string_view code)
{
    // `recent_` holds pointers to programs kept in `programs_`, so an entry there must neither
    // move nor be erased while it is remembered.
    if (const calculator_code::Program *const *recent = recent_.Find(code))
        return **recent;
    // Looking first means that a text already known is neither copied nor parsed again.
    auto found = programs_.find(code);
    if (found == programs_.end())
        found = programs_.emplace(std::string(code), calculator_code::Parse(code)).first;
    // Besides `code`, the map's own copy of the text is handed over, which does not depend on the
    // caller's text staying alive.
    recent_.Remember(code, found->first, &found->second);
    return found->second;
}

} // namespace bench
