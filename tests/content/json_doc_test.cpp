// The content reader gives the tree the general JSON parser would, value for value, for plain
// content and for the unusual (escapes, surrogate pairs, UTF-8, huge or tiny numbers, a byte
// order mark), and refuses exactly what that parser refuses.

#include "engine/json/json_doc.h"
#include "tests/support/temp_dir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

/// The same bits: -0.0 and 0.0 differ.
bool sameBits(double a, double b) {
    // Comparing with == would take the two zeros for equal and miss a lost sign.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using engine::content::JsonDoc;
using engine::content::JsonNode;
using Json = nlohmann::ordered_json;

/// Every difference between our node and the general parser's value, as text ("" when none).
std::string differences(const JsonNode& n, const Json& j, const std::string& at = "/") {
    // The path grows on the way down: in {"a": [1]} the number is reported at /a/0/. Each
    // difference ends in a newline, so several can be joined into one message.
    auto differ = [&](const std::string& what) { return at + ": " + what + "\n"; };
    switch (n.kind) {
    case JsonNode::Kind::Null:
        return j.is_null() ? "" : differ("null here");
    case JsonNode::Kind::Bool:
        return j.is_boolean() && j.get<bool>() == n.boolean ? "" : differ("bool");
    case JsonNode::Kind::Int:
        // Checked before any get, so that the conversions below start from an integer on both
        // sides.
        if (!j.is_number_integer()) return differ("integer here, not there");
        // From 9223372036854775808 up to 18446744073709551615 a value fits the general parser's
        // unsigned type but not a signed 64-bit one. Our node must then set hugeInteger and carry
        // the value as a double.
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > INT64_MAX)
            return n.hugeInteger && n.number == static_cast<double>(j.get<std::uint64_t>())
                       ? ""
                       : differ("huge integer");
        // Both forms are checked. 1234567890123456789 is more than a double can hold exactly, so
        // integer must keep the digits while number has the rounded value.
        return !n.hugeInteger && n.integer == j.get<std::int64_t>() &&
                       n.number == static_cast<double>(n.integer)
                   ? ""
                   : differ("integer " + std::to_string(n.integer));
    case JsonNode::Kind::Float:
        return j.is_number_float() && sameBits(n.number, j.get<double>()) ? "" : differ("number");
    case JsonNode::Kind::String:
        return j.is_string() && j.get<std::string>() == n.text ? "" : differ("string " + n.text);
    case JsonNode::Kind::Array: {
        // The sizes must agree before the loop indexes both sides.
        if (!j.is_array() || j.size() != n.items.size()) return differ("array");
        std::string out;
        for (std::size_t i = 0; i < n.items.size(); ++i)
            out += differences(n.items[i], j[i], at + std::to_string(i) + "/");
        return out;
    }
    case JsonNode::Kind::Object: {
        if (!j.is_object() || j.size() != n.items.size()) return differ("object");
        std::string out;
        std::size_t i = 0;
        // The ordered form of the general parser keeps keys as they stand in the text, so keys can
        // be compared by position. It keeps one entry for a repeated key, so none of the documents
        // repeats one within an object.
        for (const auto& [key, value] : j.items()) {
            if (n.keys[i] != key) return differ("key " + n.keys[i] + " where " + key + " is");
            out += differences(n.items[i], value, at + key + "/");
            ++i;
        }
        return out;
    }
    }
    // Every kind above returns. A kind added without a case would end here and fail the test
    // instead of passing unseen.
    return differ("?");
}

class ReadsAsTheGeneralParser : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadsAsTheGeneralParser, ValueForValue) {
    const std::string& text = GetParam();
    JsonDoc doc;
    std::string error;
    ASSERT_TRUE(engine::content::parseJson(text, doc, error)) << error;
    EXPECT_EQ(differences(doc.root, Json::parse(text)), "");
}

// Among the integers are the last that fits signed 64 bits, the first that doesn't, the last that
// fits unsigned 64 bits and the one after it, which the general parser turns into a float. 1e-320
// and 4.9e-324 are subnormal doubles. The literal with \x7f is split in two because the b after it
// would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Documents, ReadsAsTheGeneralParser,
    ::testing::Values(
        R"({"objects": [{"name": "Barrel", "tag": "barrel", "active": true, "position": [1.5, -0.25, 3],
            "components": {"BarrelHit": {"barrelBoom": "Level1/BarrelBoom", "force": 12}},
            "children": []}]})",
        "\r\n\t {\"a\" :\t[ 1 ,2 ] ,\n\"b\":{ } , \"c\" : [ ] }\n",
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "a\u0000b", "\u001b[31m"])",
        "[\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\", \"a\x7f"
        "b\"]",
        "\xef\xbb\xbf{\"bom\": 1}",
        R"([0, -0, 1, -1, 123456789012345678, -123456789012345678, 1234567890123456789,
            9223372036854775807, 9223372036854775808, 18446744073709551615,
            18446744073709551616, -9223372036854775808, -9223372036854775809])",
        R"([1.5, -0.0, 0.0, 1e5, 1E-5, 2.5e+3, 0.1, 1e-320, 4.9e-324, 123.456e-7,
            1.7976931348623157e308, 0.30000000000000004, 3.141592653589793238462643383279])",
        "5", "\"just text\"", "true", "null", " false ",
        // As deep as content may nest.
        std::string(63, '[') + std::string(63, ']')),
    [](const auto& info) { return "Document" + std::to_string(info.index); });

class RefusedAsByTheGeneralParser : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedAsByTheGeneralParser, AndSaysWhere) {
    const std::string& text = GetParam();
    // Guards the table itself: a text the general parser accepts would prove nothing here.
    ASSERT_FALSE(Json::accept(text)) << "a case of broken JSON";
    JsonDoc doc;
    std::string error;
    EXPECT_FALSE(engine::content::parseJson(text, doc, error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
    // The node must be back at Null even where the error comes late, as in "[1] 2", whose array is
    // complete before the stray number.
    EXPECT_EQ(doc.root.kind, JsonNode::Kind::Null) << "nothing half read is left";
}

// The groups are numbers with missing or extra parts, faulty punctuation, cut-off words and
// strings, half surrogate pairs, raw control characters and bad UTF-8. "\xed\xa0\x80" is a
// surrogate written as UTF-8, which the encoding forbids, and "\xef\xbb" is a byte order mark
// without its last byte. 1e400 is well formed but too large for a double.
INSTANTIATE_TEST_SUITE_P(Documents, RefusedAsByTheGeneralParser,
                         ::testing::Values("", " ", "01", "1.", ".5", "+1", "-", "1e", "1e+",
                                           "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a: 1}", "[1] 2",
                                           "tru", "nul", "\"open", "\"\\x\"", "\"\\ud800\"",
                                           "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\u12\"",
                                           "\"a\x01\"", "\"tab\there\"", "\"\xff\"", "\"\xc3\"",
                                           "\"\xed\xa0\x80\"", "[1e400]", "[-1e400]", "{\"a\":[}",
                                           "[\"a\",,1]", "\xef\xbb"),
                         [](const auto& info) { return "Broken" + std::to_string(info.index); });

// A content file comes back whole and byte for byte, however it falls across the reads beneath
// (a scene runs to hundreds of kilobytes), and a file past the limit is refused, not cut short.
struct FileCase {
    std::string name;
    std::string bytes;
};

// The first term repeats every 256 bytes, so by itself it would make all 4096-byte blocks alike.
// The second adds one every 4099 bytes: byte 3 is 137 and byte 4099 is 138. A block read twice or
// put in the wrong place therefore shows.
std::string pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
    return text;
}

class ContentFileReads : public ::testing::TestWithParam<FileCase> {};

TEST_P(ContentFileReads, TheWholeFileByteForByte) {
    const test_support::TempDir dir;
    const std::filesystem::path file = dir.path() / "scene.json";
    std::ofstream(file, std::ios::binary) << GetParam().bytes;
    std::string error;
    const std::optional<std::string> text = engine::content::readContentFile(file, error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(text->size(), GetParam().bytes.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure, and they
    // run to megabytes.
    EXPECT_TRUE(*text == GetParam().bytes) << "the bytes read differ from the file's";
}

// The explicit length of 12 keeps the zeros and takes in the literal's own closing zero; without
// it the string would end at the first zero, after five bytes. SceneSized is 84 blocks of 4096 and
// 2055 bytes more, so its last block is a partial one. AtTheLimit shows that the limit itself is
// still allowed.
INSTANTIATE_TEST_SUITE_P(
    Files, ContentFileReads,
    ::testing::Values(FileCase{"Empty", ""}, FileCase{"NoEndOfLine", "{\"a\": 1}"},
                      FileCase{"ZerosAndCarriageReturns", std::string("[1,\r\n\0\0 2]\r", 12)},
                      FileCase{"OneBlock", pattern(4096)},
                      FileCase{"SceneSized", pattern(338 * 1024 + 7)},
                      FileCase{"AtTheLimit", pattern(engine::content::kMaxFileBytes)}),
    [](const auto& info) { return info.param.name; });

TEST(ContentFileRefusals, SayWhyAndGiveNothing) {
    const test_support::TempDir dir;
    const std::filesystem::path big = dir.path() / "big.json";
    // One byte past the limit, which is why the message gives 8388609 next to 8388608.
    std::ofstream(big, std::ios::binary) << pattern(engine::content::kMaxFileBytes + 1);
    std::filesystem::create_directory(dir.path() / "folder.json");
    const struct {
        std::filesystem::path file;
        std::string error;
    } cases[] = {
        {big, "larger than 8388608 bytes (8388609)"},
        {dir.path() / "folder.json", "not a regular file"},
        {dir.path() / "gone.json", "no such file"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::content::readContentFile(c.file, error)) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
}

} // namespace
