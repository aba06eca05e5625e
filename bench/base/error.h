// The bench's one error type. Its message says what was wrong and where (a
// file's line as FILE:LINE); its kind says whose fault it is, which decides
// how it is answered: the live panel's HTTP status of each kind is one table
// (request_handler.cpp). The bench's parts throw it under names of their own
// (ScenarioError, PanelConfigError, ...) where a caller tells them apart.
#pragma once

#include <stdexcept>
#include <string>

namespace bench {

enum class ErrorKind {
    BadInput,    // outside input that cannot be taken: a scenario line, a panel.cfg, a command line, a request
    NotFound,    // it names a gauge, control or code there is none of
    Unavailable, // it could be done, but not now: the bench is busy or stopping, a port is taken
    Internal,    // the bench itself failed; the last
};

class BenchError : public std::runtime_error {
public:
    explicit BenchError(const std::string &message, ErrorKind kind = ErrorKind::BadInput)
        : std::runtime_error(message), kind_(kind)
    {
    }
    ErrorKind Kind() const { return kind_; }

private:
    ErrorKind kind_;
};

} // namespace bench
