#include "bench/navigation/data_file.h"

#include <zlib.h>

#include <optional>

#include "bench/host/file_problem.h"

namespace bench::navigation {

namespace {

bool IsGzip(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b'; }

std::string Inflate(const std::string &compressed, const std::filesystem::path &path, const DataFileKind &kind)
{
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw DataFileError(path.string() + ": cannot start inflating it");
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string text;
    int status = Z_OK;
    while (status == Z_OK) {
        std::size_t length = text.size();
        if (length > kind.most_bytes) {
            inflateEnd(&stream);
            throw DataFileError(FileTooLarge(path, kind.most_bytes, kind.usual) + " (once inflated)");
        }
        text.resize(std::min(kind.most_bytes + 1, std::max<std::size_t>(2 * length, 256 * 1024)));
        stream.next_out = reinterpret_cast<Bytef *>(text.data() + length);
        stream.avail_out = static_cast<uInt>(text.size() - length);
        status = inflate(&stream, Z_NO_FLUSH);
        text.resize(text.size() - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the input ended inside the stream
        if (status == Z_BUF_ERROR)
            status = Z_OK; // no room was left: more room, then on
    }
    inflateEnd(&stream);
    if (text.size() > kind.most_bytes)
        throw DataFileError(FileTooLarge(path, kind.most_bytes, kind.usual) + " (once inflated)");
    if (status != Z_STREAM_END)
        throw DataFileError(path.string() + ": its gzip data is " +
                            (status == Z_OK || status == Z_BUF_ERROR ? "cut short" : "damaged"));
    return text;
}

} // namespace

std::string ReadDataFile(const std::filesystem::path &path, const DataFileKind &kind)
{
    std::optional<std::string> bytes = ReadFileStart(path, kind.most_bytes);
    if (!bytes)
        throw DataFileError(CannotReadFile(kind.what, path));
    if (bytes->size() > kind.most_bytes)
        throw DataFileError(FileTooLarge(path, kind.most_bytes, kind.usual));
    if (IsGzip(*bytes))
        return Inflate(*bytes, path, kind);
    return std::move(*bytes);
}

std::string ShownWord(std::string_view word)
{
    std::string shown;
    for (char c : word.substr(0, 40))
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return "'" + shown + (word.size() > 40 ? "...'" : "'");
}

std::string_view WithoutCarriageReturn(std::string_view line)
{
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace bench::navigation
