# Writes OUTPUT, a C++ source whose bench::FUNCTION() returns the text of the
# scenario file INPUT byte for byte.
file(READ ${INPUT} text HEX)
string(LENGTH "${text}" hex_length)
set(chunks "")
set(offset 0)
# Bytes as hexadecimal escapes in ordinary literals: any byte survives, and
# no delimiter can clash with the file's text.
while(offset LESS hex_length)
  string(SUBSTRING "${text}" ${offset} 2048 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(APPEND chunks "        \"${chunk}\"\n")
  math(EXPR offset "${offset} + 2048")
endwhile()
math(EXPR byte_count "${hex_length} / 2")
file(WRITE ${OUTPUT}.new
"// Generated from ${INPUT} by embed_scenario.cmake; edit the scenario file.
#include <string_view>

namespace bench {

std::string_view ${FUNCTION}()
{
    static constexpr char text[] =
${chunks}        \"\";
    return std::string_view(text, ${byte_count});
}

} // namespace bench
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
