// The KeyValues tree: typed values, lookups, the text reader and writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tier1/KeyValues.h"
#include "tier1/utlbuffer.h"

namespace
{
// A compact picture of a tree: name{child child} for sections, name=T:value
// for values, T the type letter (s string, i int, f float, w wide, u uint64,
// c colour, p pointer).
std::string Dump(const KeyValues* node)
{
    // Indexed by the data type's number, so the letters must stay in the order of the KeyValues
    // type enumeration. The leading dash stands in the place of TYPE_NONE, which is handled as a
    // section below.
    static const char letters[] = "-sifpwcu";
    std::string out = node->GetName();
    if (node->GetDataType() == KeyValues::TYPE_NONE)
    {
        out += "{";
        // Children are separated by one space, with none before the first. Dump calls itself for
        // each level, so it suits small trees; the deep-tree test walks its nodes in a loop
        // instead.
        for (const KeyValues* sub = node->GetFirstSubKey(); sub; sub = sub->GetNextKey())
            out += (sub == node->GetFirstSubKey() ? "" : " ") + Dump(sub);
        return out + "}";
    }
    out += "=";
    out += letters[node->GetDataType()];
    out += ":";
    // The value is shown as its text, so the spelling in the source stays visible: 007 dumps as
    // i:007, not i:7.
    return out + node->GetString();
}

std::string Save(const KeyValues* node)
{
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    node->RecursiveSaveToBuffer(buffer, 0);
    return buffer.String();
}

// ok is the expected result of the read. The tree is compared even when ok is false, because a
// failed read leaves behind what it had built up to the error.
struct ReadCase
{
    const char* what;
    const char* text;
    bool escapes;
    bool ok;
    const char* tree;
};

TEST(KeyValuesText, ReaderCases)
{
    // The root's name tells how far a failed read came: KeyValues{} means no section was opened,
    // r{} that one was opened but got no entry. Plain digits with an optional minus become
    // integers and a decimal point makes a float. Exponents, hex, a lone sign or point, and
    // 2912345678, which is above the int limit of 2147483647, stay strings.
    const ReadCase cases[] = {
        {"quoted keys and values", "\"root\" { \"a\" \"x y\" \"b\" \"\" }", false, true, "root{a=s:x y b=s:}"},
        {"bare tokens", "root { a x\n b {} }", false, true, "root{a=s:x b{}}"},
        {"comments outside quotes", "// head\nroot // after name\n{\n a \"1 // kept\" // gone\n}", false, true, "root{a=s:1 // kept}"},
        {"nested and repeated keys keep file order", "r { a 1 s { a 2 a 3 } a 4 }", false, true, "r{a=i:1 s{a=i:2 a=i:3} a=i:4}"},
        {"numeric texts are typed", "r { i -12 z 007 f 0.5 g .25 h 1. e 1e3 x 0x10 big 2912345678 m - p . }", false, true,
         "r{i=i:-12 z=i:007 f=f:0.5 g=f:.25 h=f:1. e=s:1e3 x=s:0x10 big=s:2912345678 m=s:- p=s:.}"},
        {"numeric names stay names", "r { 1 a 01 b }", false, true, "r{1=s:a 01=s:b}"},
        {"escapes decoded when on", "r { \"a\\\"b\" \"1\\n2\\t3\\\\\" }", true, true, "r{a\"b=s:1\n2\t3\\}"},
        {"escapes off: backslashes are text", "r { p \"C:\\dir\\\" q x }", false, true, "r{p=s:C:\\dir\\ q=s:x}"},
        {"a quoted #base is a name", "\"#base\" { a 1 }", false, true, "#base{a=i:1}"},
        {"include and base lines are never followed", "#include \"/etc/passwd\"\n#base other.res\nr { a 1 }", false, true, "r{a=i:1}"},
        {"platform conditions are skipped", "r [$WIN32] { a 1 [$X360] b [!$OSX] { } }", false, true, "r{a=i:1 b{}}"},
        {"later top-level sections are dropped", "r { a 1 } s { b 2 }", false, true, "r{a=i:1}"},
        {"a broken later section fails the read", "r { a 1 } s { b", false, false, "r{a=i:1}"},
        {"entries before an error are kept", "r { a 1 b { c 2 ", false, false, "r{a=i:1 b{c=i:2}}"},
        {"open quote", "r { a \"never", false, false, "r{}"},
        {"key without value", "r { a }", false, false, "r{}"},
        {"stray open brace", "r { { } }", false, false, "r{}"},
        {"value at top level", "\"a\" \"1\"", false, false, "KeyValues{}"},
        {"stray close brace", "} r { }", false, false, "KeyValues{}"},
        {"empty text", "   // nothing\n", false, false, "KeyValues{}"},
    };
    for (const ReadCase& c : cases)
    {
        KeyValues::AutoDelete kv("KeyValues");
        // Must be set before loading, since it decides how the reader takes a backslash. With
        // escapes off, the quote after "C:\dir\" closes the text; with them on, it would belong to
        // the value.
        kv->UsesEscapeSequences(c.escapes);
        EXPECT_EQ(kv->LoadFromString("test", c.text), c.ok) << c.what;
        EXPECT_EQ(Dump(kv.Get()), c.tree) << c.what;
    }
}

TEST(KeyValuesText, ReaderStopsAtZeroByteOfBuffer)
{
    // The text after the zero byte opens a section that is not closed, which would fail the read
    // if it were reached. sizeof passes the full array, so the buffer's length alone would not
    // stop the reader.
    const char text[] = "r { a 1 }\0 broken {";
    CUtlBuffer buffer(text, int(sizeof(text)), CUtlBuffer::TEXT_BUFFER);
    KeyValues::AutoDelete kv("x");
    EXPECT_TRUE(kv->LoadFromBuffer("test", buffer));
    EXPECT_EQ(Dump(kv.Get()), "r{a=i:1}");
}

TEST(KeyValuesText, WriterLayout)
{
    KeyValues::AutoDelete kv("root");
    kv->SetString("name", "value");
    // The true argument makes FindKey create the missing section.
    kv->FindKey("sub", true)->SetInt("n", 5);
    kv->CreateKey("empty");
    // Numbers are written in quotes like strings, with two tabs between name and value. A section
    // without entries still gets its braces, or it would not read back as a section.
    EXPECT_EQ(Save(kv.Get()),
              "\"root\"\n{\n\t\"name\"\t\t\"value\"\n\t\"sub\"\n\t{\n\t\t\"n\"\t\t\"5\"\n\t}\n\t\"empty\"\n\t{\n\t}\n}\n");
}

TEST(KeyValuesText, RoundTripWithAndWithoutEscapes)
{
    // With escapes every byte comes back; without them a quote cannot be
    // carried and becomes an apostrophe, so no value can add keys.
    const char* tricky = "say \"hi\" \"injected\" \"1\"\n\ttab \\ C:\\dir\\";
    for (bool escapes : {true, false})
    {
        KeyValues::AutoDelete kv("root");
        kv->UsesEscapeSequences(escapes);
        // The key holds a quote as well, so names have to be covered by the same rule as values.
        kv->SetString("k\"ey", tricky);
        kv->FindKey("s", true)->SetString("x", "{ } // not a comment");
        std::string text = Save(kv.Get());

        KeyValues::AutoDelete back("back");
        back->UsesEscapeSequences(escapes);
        ASSERT_TRUE(back->LoadFromString("test", text.c_str())) << text;
        // Without escapes the expected tree has apostrophes for the quotes, while line ends, tabs
        // and backslashes pass unchanged, even the backslash right before the closing quote.
        std::string expected = escapes ? Dump(kv.Get()) : "root{k'ey=s:say 'hi' 'injected' '1'\n\ttab \\ C:\\dir\\ s{x=s:{ } // not a comment}}";
        EXPECT_EQ(Dump(back.Get()), expected) << text;
        // The tree has two entries, the tricky value and the section s. A third would mean that
        // "injected" had broken out of its value.
        EXPECT_EQ(back->GetFirstSubKey()->GetNextKey()->GetNextKey(), nullptr);
    }
}

TEST(KeyValuesText, DeepTreesCostNoNativeStack)
{
    // Nested sections are read, copied and freed at 200000 levels and
    // written at 2000 (the written text grows with the square of the depth).
    for (int depth : {200000, 2000})
    {
        std::string text = "r ";
        for (int i = 0; i < depth; ++i)
            text += "{ k ";
        // The text has depth + 1 opening braces, and the next loop closes the same number. From r
        // the path goes through depth nodes named k to v, so the walk below counts depth + 1
        // steps: 2001 for a depth of 2000.
        text += "{ v 1 ";
        for (int i = 0; i <= depth; ++i)
            text += "} ";
        KeyValues::AutoDelete kv("x");
        ASSERT_TRUE(kv->LoadFromString("deep", text.c_str()));
        KeyValues::AutoDelete copy(kv->MakeCopy());
        // The walk goes over the copy, so a level lost in reading or in copying would show in the
        // count.
        const KeyValues* node = copy.Get();
        int levels = 0;
        while (node->GetFirstSubKey())
            node = node->GetFirstSubKey(), ++levels;
        EXPECT_EQ(levels, depth + 1);
        EXPECT_STREQ(node->GetName(), "v");
        if (depth > 2000)
            continue;
        KeyValues::AutoDelete back("back");
        ASSERT_TRUE(back->LoadFromString("deep", Save(copy.Get()).c_str()));
        // The first tree is compared with one that was copied, written and read again, which
        // covers the three steps at once.
        EXPECT_EQ(Save(back.Get()), Save(kv.Get()));
    }
}

TEST(KeyValuesValues, TypedValuesAndTheirText)
{
    KeyValues::AutoDelete kv("v");
    kv->SetInt("i", -7);
    kv->SetFloat("f", 1.5f);
    kv->SetUint64("u", 18446744073709551615ull);
    kv->SetColor("c", Color(1, 2, 3, 4));
    kv->SetWString("w", L"gr\u00fc\u00df \U0001F600");
    // A string is converted when read as a number: GetInt cuts 42.9 to 42 and GetFloat keeps the
    // fraction.
    kv->SetString("s", "42.9");
    int dummy = 0;
    kv->SetPtr("p", &dummy);

    EXPECT_STREQ(kv->GetString("i"), "-7");
    // Floats are turned into text with six decimals. A colour becomes its four parts separated by
    // spaces, and a pointer gives an empty text rather than an address.
    EXPECT_STREQ(kv->GetString("f"), "1.500000");
    EXPECT_STREQ(kv->GetString("u"), "18446744073709551615");
    EXPECT_STREQ(kv->GetString("c"), "1 2 3 4");
    EXPECT_STREQ(kv->GetString("w"), "gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80");
    EXPECT_STREQ(kv->GetString("p"), "");
    EXPECT_STREQ(kv->GetString("missing", "def"), "def");

    EXPECT_EQ(kv->GetInt("s"), 42);
    EXPECT_FLOAT_EQ(kv->GetFloat("s"), 42.9f);
    EXPECT_FLOAT_EQ(kv->GetFloat("i"), -7.0f);
    EXPECT_EQ(kv->GetInt("f"), 1);
    EXPECT_EQ(kv->GetUint64("u"), 18446744073709551615ull);
    EXPECT_EQ(kv->GetColor("c"), Color(1, 2, 3, 4));
    EXPECT_EQ(kv->GetPtr("p"), &dummy);
    EXPECT_EQ(kv->GetInt("missing", 9), 9);
    EXPECT_EQ(kv->GetDataType("w"), KeyValues::TYPE_WSTRING);
    EXPECT_EQ(kv->GetDataType("missing"), KeyValues::TYPE_NONE);

    // Huge floats saturate instead of overflowing the integer.
    kv->SetFloat("big", 1e30f);
    kv->SetFloat("nan", std::nanf(""));
    // Casting a float beyond the int range, or a NaN, is undefined in C++, so the getter has to
    // check first: 1e30 gives the largest int and NaN gives 0.
    EXPECT_EQ(kv->GetInt("big"), 2147483647);
    EXPECT_EQ(kv->GetInt("nan"), 0);
}

TEST(KeyValuesValues, WideTextIsConvertedOnceAndRefreshedOnChange)
{
    KeyValues::AutoDelete kv("LocalizedStrings");
    kv->SetString("#Token", "caf\xc3\xa9 \xff!");
    const wchar_t* first = kv->GetWString("#Token");
    // The two bytes of the accented letter become one character, and the stray \xff becomes the
    // replacement character U+FFFD without ending the text.
    EXPECT_STREQ(first, L"caf\u00e9 \uFFFD!");
    // The same pointer means the converted text was kept. After the next SetString, first is not
    // used again, because the change makes that conversion out of date.
    EXPECT_EQ(kv->GetWString("#Token"), first);
    kv->SetString("#token", "new");
    EXPECT_STREQ(kv->GetWString("#Token"), L"new");
    EXPECT_STREQ(kv->GetWString("#missing", L"x"), L"x");
}

TEST(KeyValuesStructure, LookupCreationAndMessages)
{
    KeyValues::AutoDelete kv("r");
    kv->SetString("Name", "a");
    kv->SetString("name", "b"); // same key: names ignore case
    // CreateKey adds a new node even when the name exists, and a null key sets the node's own
    // value. SetString above found the first node instead and kept its spelling "Name". Lookups
    // return the first match, so NAME gives b and not c.
    kv->CreateKey("name")->SetString(nullptr, "c");
    EXPECT_EQ(Dump(kv.Get()), "r{Name=s:b name=s:c}");
    EXPECT_STREQ(kv->FindKey("NAME")->GetString(), "b");

    kv->CreateKey("7");
    // The new name is one above the highest numeric name among the children, worked out afresh:
    // after 7 comes 8, then 9. Once that 9 is renamed, the next call gives 9 again.
    EXPECT_STREQ(kv->CreateNewKey()->GetName(), "8");
    KeyValues* fresh = kv->CreateNewKey();
    fresh->SetName("renamed");
    EXPECT_STREQ(kv->CreateNewKey()->GetName(), "9");

    // A value node given a sub-key becomes a section.
    KeyValues* value = kv->FindKey("Name");
    // The value b is lost here: the dump below shows Name{inner{}}.
    value->CreateKey("inner");
    EXPECT_EQ(value->GetDataType(), KeyValues::TYPE_NONE);

    KeyValues* removed = kv->FindKey("renamed");
    // Removing just unlinks the node. It then belongs to the caller, who has to delete it.
    kv->RemoveSubKey(removed);
    removed->DeleteThis();
    EXPECT_EQ(kv->FindKey("renamed"), nullptr);
    // Appending after the removal shows that the chain of siblings was joined up again around the
    // gap.
    kv->CreateKey("last");
    EXPECT_EQ(Dump(kv.Get()), "r{Name{inner{}} name=s:c 7{} 8{} 9{} last{}}");

    KeyValues::AutoDelete wheel(new KeyValues("MouseWheeled", "delta", -1));
    EXPECT_STREQ(wheel->GetName(), "MouseWheeled");
    EXPECT_EQ(wheel->GetInt("delta"), -1);
    KeyValues::AutoDelete command(new KeyValues("Command", "command", "Cancel"));
    EXPECT_STREQ(command->GetString("command"), "Cancel");
    KeyValues::AutoDelete size(new KeyValues("OnScreenSizeChanged", "oldwide", 640, "oldtall", 480));
    EXPECT_EQ(size->GetInt("oldtall"), 480);

    // A true sub-key is a section, and the first is Name since it was given inner. The first value
    // is the second name node; the nodes after it are sections, so there is no next value.
    EXPECT_EQ(kv->GetFirstTrueSubKey()->GetName(), std::string("Name"));
    EXPECT_EQ(kv->GetFirstValue()->GetName(), std::string("name"));
    EXPECT_EQ(kv->GetFirstValue()->GetNextValue(), nullptr);
}
} // namespace
