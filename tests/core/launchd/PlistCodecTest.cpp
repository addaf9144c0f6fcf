/*
 * Exercises reading and writing of property lists in XML and binary form, and the replacement of
 * invalid UTF-8. Much of it is round trips: a value that was read is written as XML and read
 * again, and must come back equal. Numbers are held against the standard library, and dates
 * against the span that the XML form can express. Malformed input has to end in PlistError, with
 * exact reason texts checked for dates and for XML positions.
 */
#include "core/launchd/PlistCodec.h"
#include "core/launchd/Utf8Repair.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

Plist read(const std::string& text)
{
    return readPlist(text);
}

// Adds the declaration and document type that real files carry, so the reader must accept both.
// The body goes in as raw markup, which lets the refusal cases pass broken XML through here.
std::string wrap(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" + body + "</plist>";
}

TEST(PlistCodec, XmlReader_KeepsKindsOrderAndEscapes)
{
    const Plist plist = read(wrap("<dict><!-- note --><key>Label</key><string>a &amp; &lt;b&gt; &#x263A;</string>"
                                  "<key>Neg</key><integer>-42</integer><key>Real</key><real>60.0</real>"
                                  "<key>On</key><true/><key>Empty</key><string/><key>List</key><array>"
                                  "<integer>1</integer><false/></array><key>Data</key><data>AAE=</data>"
                                  "<key>When</key><date>2024-01-02T03:04:05Z</date><key>CData</key>"
                                  "<string><![CDATA[x<y]]></string></dict>"));
    // ASSERT stops the test before the indexed access below could run on a list that came out
    // empty or as another kind.
    ASSERT_TRUE(plist.isDictionary());
    ASSERT_EQ(plist.entries.size(), 9u);
    EXPECT_EQ(plist.entries[0].first, "Label");
    EXPECT_EQ(plist.find("Label")->text, "a & <b> \xE2\x98\xBA");
    EXPECT_EQ(plist.find("Neg")->kind, Plist::Kind::Integer);
    EXPECT_EQ(plist.find("Neg")->integer, -42);
    // A whole value such as 60.0 stays a real and does not collapse into an integer.
    EXPECT_EQ(plist.find("Real")->kind, Plist::Kind::Real);
    EXPECT_EQ(plist.find("On")->kind, Plist::Kind::Boolean);
    EXPECT_EQ(plist.find("Empty")->text, "");
    EXPECT_EQ(plist.find("List")->items.size(), 2u);
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string.
    EXPECT_EQ(plist.find("Data")->text, std::string("\x00\x01", 2));
    // Dates are held as seconds from 2001-01-01 UTC. Up to 2024-01-02 there are 8401 days, or
    // 725846400 seconds, and 03:04:05 adds 11045.
    EXPECT_EQ(plist.find("When")->real, 725857445.0);
    EXPECT_EQ(plist.find("CData")->text, "x<y");
}

TEST(PlistCodec, BinaryReader_ReadsEveryKind)
{
    const QByteArray bytes = QByteArray::fromHex(
        "62706c6973743030da0102030405060708090a0b0c0f1011121314151a554c6162656c5f101050726f6772616d417267756d656e7473"
        "534e656753426967545265616c524f6e534f66665444617461564e6573746564545768656e5f100f636f6d2e6578616d706c652e6269"
        "6ea20d0e592f62696e2f6563686f6300fc006e00ef13fffffffffffffffb130000010000000000233ff8000000000000090842000"
        "1d11617514ba21819100110023341c5a1da52800000081d23363a3e43464a4f565b6d707a818a939c9d9ea1a4a6a9abad0000000000"
        "000101000000000000001b000000000000000000000000000000b6");
    // The size is passed along because binary data may contain zero bytes, which would cut a plain
    // C string short.
    const Plist plist = readPlist(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    EXPECT_EQ(plist.find("Label")->text, "com.example.bin");
    // Text beyond ASCII is handed back as UTF-8, just as the XML reader does.
    EXPECT_EQ(plist.find("ProgramArguments")->items.at(1).text, "\xC3\xBC" "n\xC3\xAF");
    EXPECT_EQ(plist.find("Neg")->integer, -5);
    // This is 2 to the 40th, too large for a 32-bit integer.
    EXPECT_EQ(plist.find("Big")->integer, 1099511627776);
    EXPECT_EQ(plist.find("Real")->real, 1.5);
    EXPECT_TRUE(plist.find("On")->boolean);
    EXPECT_FALSE(plist.find("Off")->boolean);
    EXPECT_EQ(plist.find("Data")->text, std::string("\x00\x01", 2));
    EXPECT_EQ(plist.find("Nested")->find("K")->items.at(1).integer, 2);
    EXPECT_EQ(plist.find("When")->kind, Plist::Kind::Date);
}

TEST(PlistCodec, Writer_IsDeterministicAndRoundTrips)
{
    // The sample gathers values that are easy to damage: a carriage return, the lowest 64-bit
    // integer, empty containers, and keys that are not in alphabetical order.
    const Plist plist = read(wrap("<dict><key>B</key><string>line\r\nnext &amp; \"q\"</string><key>A</key>"
                                  "<array><real>0.1</real><integer>-9223372036854775808</integer><dict/>"
                                  "<array/></array><key>D</key><date>2001-01-01T00:00:00Z</date>"
                                  "<key>X</key><data>/wA=</data></dict>"));
    const std::string written = writePlistXml(plist);
    EXPECT_EQ(readPlist(written), plist);
    // Writing what was read back must give identical bytes, so repeated saves do not alter a file.
    EXPECT_EQ(writePlistXml(readPlist(written)), written);
    EXPECT_NE(written.find("<key>B</key>"), std::string::npos);
    // Keys keep the order in which they were read; sorting them would put A first.
    EXPECT_LT(written.find("<key>B</key>"), written.find("<key>A</key>"));
    // The carriage return is written as &#13; because XML readers normalise a raw one to a line
    // feed. Quotes need no escape inside element text.
    EXPECT_NE(written.find("\t<key>B</key>\n\t<string>line&#13;\nnext &amp; \"q\"</string>\n"), std::string::npos);
}

// The standard library's shortest form and decimal reader are the reference for <real>: the codec builds
// them on libc (to keep libm out of the launchctl program), so they must agree, powers of two included,
// where the shortest digits are not the nearest ones.
TEST(PlistCodec, Reals_MatchTheStandardShortestFormAndReader)
{
    // Writes the number as a whole document and cuts out the text between the tags; 6 is the
    // length of the opening tag.
    const auto written = [](double value) {
        const std::string xml = writePlistXml(Plist::realValue(value));
        const std::size_t begin = xml.find("<real>") + 6;
        return xml.substr(begin, xml.find("</real>") - begin);
    };
    // Called without a format, to_chars gives the shortest text that reads back to the same
    // double. It adds no terminator, so the returned end pointer sets the length.
    const auto shortest = [](double value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    };
    std::vector<double> values = {0.0, -0.0, 0.1, 60.0, 100.0, 1.5, -2.25, 0.001, 0.0001, 1e15, 1e16, 1e21,
                                  1e22, 1e23, 123456789012345678.0, 9007199254740993.0, 7.291122019556398e-304,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min()};
    // Steps from the smallest subnormal power, 2 to the -1074, towards the top of the range. The
    // neighbour on each side is included because the spacing of doubles changes at a power of two;
    // the upper one is negated to cover signs.
    for (int exponent = -1074; exponent <= 1023; exponent += 7) {
        const double power = std::ldexp(1.0, exponent);
        values.insert(values.end(), {power, std::nextafter(power, 0.0), -std::nextafter(power, HUGE_VAL)});
    }
    for (const double value : values) {
        const std::string text = written(value);
        EXPECT_EQ(text, shortest(value)) << value;
        const Plist back = readPlist(wrap("<real>" + text + "</real>"));
        // Comparing bytes tells -0.0 from 0.0, which == treats as equal.
        EXPECT_EQ(std::memcmp(&back.real, &value, sizeof value), 0) << text;
    }
    EXPECT_EQ(written(std::nan("")), "nan");
    EXPECT_EQ(written(-HUGE_VAL), "-inf");

    const std::string texts[] = {"1.5", "-0.5", "+2", ".5", "5.", "1e3", "1E-3", "007", "Infinity", "-INF",
                                 "NaN", "nan(x_1)", "4.9e-324", "1e-320", "0x10", "0x1p3", "\v1", "1e", "1e+",
                                 "1_0", "--1", "+-1", "1e999", "1e-999", "nan(", "inf inity", ".", "-", "e5"};
    for (const std::string& text : texts) {
        std::string_view number = text;
        // from_chars refuses a leading plus but the codec takes one, so a single plus is removed
        // for the reference. "+2" is compared as 2, and "+-1" becomes "-1" and is expected to read
        // as -1.
        if (number.front() == '+') {
            number.remove_prefix(1);
        }
        double expected = 0;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), expected);
        // The reference must use up the whole text: "1e" parses as 1 but leaves the e behind, so
        // the codec has to refuse it. "1e999" fails through the range error instead.
        const bool valid = result.ec == std::errc() && result.ptr == number.data() + number.size();
        if (!valid) {
            EXPECT_THROW(readPlist(wrap("<real>" + text + "</real>")), PlistError) << text;
            continue;
        }
        const Plist plist = readPlist(wrap("<real>" + text + "</real>"));
        // NaN is unequal to itself and needs its own test.
        EXPECT_TRUE(std::isnan(expected) ? std::isnan(plist.real) : plist.real == expected) << text;
    }
}

TEST(PlistCodec, BadInput_IsRefusedWithAReason)
{
    std::string deep;
    for (int i = 0; i < 300; ++i) {
        deep += "<array>";
    }
    // The inputs range from broken structure, such as a key without a value or two root elements,
    // to bad content, such as an integer beyond 64 bits or a lone 0xFF byte. An entity declared in
    // the document type is refused and its file reference must not be followed. The bare binary
    // header is built with a length so that its final zero byte is included.
    const std::string cases[] = {
        "",
        "not xml",
        wrap("<dict><key>a</key></dict>"),
        wrap("<dict><string>no key</string></dict>"),
        wrap("<integer>12x</integer>"),
        wrap("<integer>99999999999999999999</integer>"),
        wrap("<string>&unknown;</string>"),
        wrap("<string>unterminated"),
        wrap("<date>yesterday</date>"),
        wrap("<data>!!!</data>"),
        wrap("<dict/><dict/>"),
        "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><plist><string>&x;</string></plist>",
        wrap(deep),
        std::string("<plist><string>\xFF</string></plist>"),
        std::string("bplist00\x00", 9),
        // A binary array whose only element is itself.
        QByteArray::fromHex("62706c6973743030a10008000000000000010100000000000000010000000000000000000000000000000a")
            .toStdString(),
    };
    for (const std::string& input : cases) {
        // Only the first 80 characters are printed, since the nested case runs to more than 2000.
        EXPECT_THROW(readPlist(input), PlistError) << input.substr(0, 80);
    }
}

/** A binary list of one dictionary, {key: a date `seconds` from 2001-01-01}; the key is under 15 ASCII bytes. */
std::string binaryPlistWithDate(const std::string& key, double seconds)
{
    std::string out = "bplist00";
    // Multi-byte numbers in the binary form are big-endian, so the highest byte goes out first.
    const auto append64 = [&](std::uint64_t value) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    const std::size_t dictAt = out.size();
    // A dictionary with one pair, followed by two one-byte references: object 1 is the key, object
    // 2 the value. Their numbers are the positions in the offset table written below.
    out += "\xD1\x01\x02";
    const std::size_t keyAt = out.size();
    // The low four bits hold the length, so "When" gives 0x54. The value 15 there announces a
    // separate length, hence the limit on the key.
    out += static_cast<char>(0x50 | key.size());
    out += key;
    const std::size_t dateAt = out.size();
    out += '\x33';
    std::uint64_t bits = 0;
    // Copies the bit pattern of the double into an integer so that append64 can order its bytes.
    std::memcpy(&bits, &seconds, sizeof bits);
    append64(bits);
    const std::size_t tableAt = out.size();
    // For "When" the offsets are 8, 11 and 16, and the table itself starts at 25. With so short a
    // key they always fit in one byte.
    for (const std::size_t offset : {dictAt, keyAt, dateAt}) {
        out += static_cast<char>(offset);
    }
    // The 32-byte trailer: six filler bytes, then the sizes of an offset and of a reference, both
    // 1. The object count, the number of the root object and the position of the table follow.
    out += std::string(6, '\0') + "\x01\x01";
    append64(3);
    append64(0);
    append64(tableAt);
    return out;
}

// Whatever date the reader takes, the XML writer writes in a form the reader takes back: years 1 to 9999.
// A binary date outside them, or not a number, is refused with the date and its key instead of being read
// into a list whose XML form no reader (the launchctl supervisor's included) would take.
TEST(PlistCodec, Dates_AreReadOnlyWhereTheXmlFormCarriesThem)
{
    // The first two rows are the exact ends of the permitted span, down to the second.
    const struct
    {
        double seconds;
        const char* xml;
    } fine[] = {
        {-63113904000.0, "0001-01-01T00:00:00Z"},
        {252423993599.0, "9999-12-31T23:59:59Z"},
        {0.0, "2001-01-01T00:00:00Z"},
        {-978307200.0, "1970-01-01T00:00:00Z"},
    };
    for (const auto& c : fine) {
        const Plist binary = readPlist(binaryPlistWithDate("When", c.seconds));
        ASSERT_EQ(binary.find("When")->kind, Plist::Kind::Date) << c.xml;
        EXPECT_EQ(binary.find("When")->real, c.seconds) << c.xml;
        const std::string written = writePlistXml(binary);
        EXPECT_NE(written.find(std::string("<date>") + c.xml + "</date>"), std::string::npos) << written;
        EXPECT_EQ(readPlist(written), binary) << c.xml;
    }

    // 252423993600 is a single second past the upper end, and half a second below the lower end
    // already counts as year 0. For -1e300 no calendar date can be worked out, so the reason gives
    // the seconds instead. NaN and the infinities have wording of their own.
    const struct
    {
        double seconds;
        const char* reason;
    } refused[] = {
        {872833708800.0, "binary property list has a date past year 9999: 29660-01-01T00:00:00Z (key \"When\")"},
        {252423993600.0, "binary property list has a date past year 9999: 10000-01-01T00:00:00Z (key \"When\")"},
        {-63113904000.5, "binary property list has a date before year 1: 0000-12-31T23:59:59Z (key \"When\")"},
        {-1e300, "binary property list has a date before year 1: -1e+300 seconds from 2001-01-01T00:00:00Z"
                 " (key \"When\")"},
        {std::nan(""), "binary property list has a date that is not a number (key \"When\")"},
        {HUGE_VAL, "binary property list has an infinite date (key \"When\")"},
        {-HUGE_VAL, "binary property list has an infinite date (key \"When\")"},
    };
    for (const auto& c : refused) {
        try {
            readPlist(binaryPlistWithDate("When", c.seconds));
            // Reached only when the reader did not throw; without it an accepted date would pass
            // unnoticed.
            ADD_FAILURE() << "accepted: " << c.reason;
        } catch (const PlistError& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
    }

    // The XML reader holds to the same range and to the four-digit year it writes.
    for (const char* text : {"0000-12-31T23:59:59Z", "9999-12-31T23:59:60Z", "-001-01-01T00:00:00Z",
                             "10000-01-01T00:00:00Z", " 999-01-01T00:00:00Z", "+999-01-01T00:00:00Z"}) {
        // Second 60 on the last day would roll over into year 10000. The blank, the minus and the
        // plus fill the four year characters but are not digits, which a lenient number parser
        // would let through.
        EXPECT_THROW(readPlist(wrap(std::string("<date>") + text + "</date>")), PlistError) << text;
    }
    EXPECT_EQ(readPlist(wrap("<date>9999-12-31T23:59:59Z</date>")).real, 252423993599.0);
}

TEST(PlistCodec, XmlReasonsSayWhereInLineAndCharacterColumn)
{
    const struct
    {
        std::string input;
        const char* reason;
    } cases[] = {
        {"<plist>\n<dict>\n\t<key>a</key>\n\t<string>x</strin>\n</dict>\n</plist>",
         "expected </string> (line 4, column 11)"},
        // Columns count characters, not the bytes of their UTF-8 form.
        {"<plist><dict><key>日本語</key><oops/></dict></plist>", "unknown element <oops> (line 1, column 35)"},
    };
    for (const auto& c : cases) {
        try {
            readPlist(c.input);
            ADD_FAILURE() << "accepted: " << c.input;
        } catch (const PlistError& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
    }
}

TEST(Utf8Repair, OneReplacementPerMaximalInvalidSubpart)
{
    // A sequence that starts validly and is cut off gives one U+FFFD, while bytes that can never
    // begin or continue one are replaced singly. So E3 81 gives one, but the surrogate ED A0 80
    // gives three and F4 90 80 80, beyond U+10FFFF, gives four. The literal "\xFF" "a" is split
    // because a is a hex digit and would be read as part of the escape.
    const struct
    {
        const char* input;
        const char* expected;
    } cases[] = {
        {"plain \xE3\x81\x82", "plain \xE3\x81\x82"},
        {"cut \xE3\x81", "cut \xEF\xBF\xBD"},
        {"\xFF" "a", "\xEF\xBF\xBD" "a"},
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x98" "x", "\xEF\xBF\xBD" "x"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repairUtf8(c.input), c.expected) << c.input;
        EXPECT_TRUE(isValidUtf8(repairUtf8(c.input)));
    }
}

} // namespace
} // namespace velmora
