// Calculator code: the postfix texts through which the module reads and
// writes L-variables and reads simulation variables.
//
// A text is a sequence of items separated by blanks (space, tab, CR, LF):
//   number           [+-]digits[.digits][(e|E)[+-]digits], also [+-].digits
//   (L:NAME, unit)   pushes an L-variable
//   (>L:NAME, unit)  pops the top value into an L-variable, creating it
//   (A:NAME, unit)   pushes a simulation variable
//   + - * / %        two operands, the first pushed on the left; % is fmod
//   == != < > <= >=  1.0 when true, 0.0 when false
//   and or           two operands; any value other than 0.0 (NaN too) is true
//   ! not neg abs    one operand
//   min max          two operands; a NaN operand is ignored (fmin, fmax)
// NAME holds letters, digits, underscores and blanks; unit is one word of the
// same characters and is not converted. Blanks are free after '(', around
// NAME and unit, and before ')'. Division by zero gives IEEE's inf or NaN.
// The result is the top of the stack, 0.0 when the stack ends empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/state/text_map.h"

namespace bench {

// What calculator code reads and writes.
class CalculatorVariables {
public:
    virtual ~CalculatorVariables() = default;
    virtual std::optional<double> ReadLocal(std::string_view name) const = 0;      // (L:NAME, unit); nullopt: unknown
    virtual void WriteLocal(std::string_view name, double value) = 0;              // (>L:NAME, unit); creates it
    virtual std::optional<double> ReadSimulation(std::string_view name) const = 0; // (A:NAME, unit); nullopt: unknown
};

namespace calculator_code {

enum class Opcode : uint8_t {
    Push,
    ReadLocal,
    WriteLocal,
    ReadSimulation,
    Add,
    Subtract,
    Multiply,
    Divide,
    Remainder,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessOrEqual,
    GreaterOrEqual,
    And,
    Or,
    Not,
    Negate,
    Absolute,
    Minimum,
    Maximum,
};

struct Operation {
    Opcode opcode = Opcode::Push;
    double number = 0.0;    // Push
    std::string name{};     // variable reads and writes
    std::size_t column = 0; // where the item starts, from 1
};

// A parsed text: its operations, or why it cannot be evaluated.
struct Program {
    std::vector<Operation> operations;
    std::size_t stack_depth = 0; // the most values on the stack at once
    std::string error{};         // empty: parsed
};

Program Parse(std::string_view code);

} // namespace calculator_code

class Calculator {
public:
    struct Result {
        bool evaluated;
        double number;
        std::string error;
        bool unparsable = false; // the text itself is wrong, as opposed to the state it reads
    };

    // Parses `code` once (cached per distinct text) and evaluates it. Not evaluated when the text cannot be
    // parsed, names an unknown variable, or was made to fail. Writes that come before a failing read stay done.
    Result Execute(std::string_view code, CalculatorVariables &variables);

    // From now on the exact text `code` is not evaluated.
    void InjectFailure(std::string_view code);
    void ClearFailure(std::string_view code);

    // Distinct texts parsed so far, those that failed to parse included.
    std::size_t ParsedTextCount() const;

private:
    const calculator_code::Program &Parsed(std::string_view code);

    TextMap<calculator_code::Program> programs_; // never erased: recent_ points into it
    RecentTexts<const calculator_code::Program *> recent_;
    TextSet failing_;
    std::vector<double> stack_; // every evaluation's, reused
};

} // namespace bench
