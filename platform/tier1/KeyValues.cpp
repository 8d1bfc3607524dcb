// The engine's tree of named, typed values and its text reader and writer.
#include "tier1/KeyValues.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "tier1/utlbuffer.h"

namespace
{
// Copies by length and adds the terminator, so the source needs none. The caller owns the array
// and frees it with delete[].
char* CopyText(const char* text, size_t length)
{
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Null is copied as an empty text, so the result is never null.
char* CopyText(const char* text)
{
    return CopyText(text ? text : "", text ? std::strlen(text) : 0);
}

// UTF-8 to wide characters; a malformed sequence gives U+FFFD per byte.
wchar_t* Utf8ToWide(const char* text)
{
    size_t length = std::strlen(text);
    // One wide character per byte is the most the loop can write, so this size always suffices.
    wchar_t* out = new wchar_t[length + 1];
    size_t n = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length)
    {
        unsigned c = s[i];
        unsigned code = 0xFFFD;
        size_t extra = 0;
        // The smallest code that needs a sequence of this length. A longer encoding of a smaller
        // code, such as C0 80 for zero, is rejected by it.
        unsigned minimum = 0;
        if (c < 0x80)
            code = c;
        else if ((c & 0xE0) == 0xC0)
            extra = 1, code = c & 0x1F, minimum = 0x80;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, code = c & 0x0F, minimum = 0x800;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, code = c & 0x07, minimum = 0x10000;
        else
            code = 0xFFFD;
        bool good = true;
        if (extra)
        {
            for (size_t k = 1; good && k <= extra; ++k)
            {
                // The length test comes first, so a sequence cut off by the end of the text is not
                // read past it. The bytes E2 82 AC build up 0x2, 0x82 and then 0x20AC.
                if (i + k >= length || (s[i + k] & 0xC0) != 0x80)
                    good = false;
                else
                    code = (code << 6) | (s[i + k] & 0x3F);
            }
            if (good && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
                good = false;
        }
        if (!good)
        {
            // Just the lead byte is consumed, so decoding picks up again at the next byte and a
            // valid character after a broken one is kept.
            out[n++] = wchar_t(0xFFFD);
            i += 1;
            continue;
        }
        out[n++] = wchar_t(code);
        i += 1 + extra;
    }
    out[n] = L'\0';
    return out;
}

// Wide characters to UTF-8; characters outside Unicode give U+FFFD.
char* WideToUtf8(const wchar_t* text)
{
    std::string out;
    for (const wchar_t* p = text; *p; ++p)
    {
        uint32_t c = uint32_t(*p);
        // Surrogate codes are replaced as well, since UTF-8 has no valid form for them. This
        // matches what Utf8ToWide refuses to decode.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return CopyText(out.data(), out.size());
}

wchar_t* CopyWide(const wchar_t* text)
{
    size_t length = std::wcslen(text);
    wchar_t* copy = new wchar_t[length + 1];
    std::wmemcpy(copy, text, length + 1);
    return copy;
}

// Converting an out-of-range double to int is undefined, so the limits are tested first: 3e9 gives
// INT_MAX and NaN gives 0.
int SaturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return int(value);
}

// Reads the leading number and ignores what follows: "12abc" gives 12 and "abc" gives 0. strtoll
// itself stops at the long long limits, so even longer numbers clamp correctly to int.
int TextToInt(const char* text)
{
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

// --- Text reader ---------------------------------------------------------

enum class Token
{
    End,
    Open,
    Close,
    Text,
    Error,
};

// Splits a text into braces and words for LoadFromBuffer. It holds pointers into the caller's text
// without copying it, so that text must outlive the reader.
class Reader
{
public:
    Reader(const char* text, size_t length, bool escapes)
        : m_p(text), m_end(text + length), m_bEscapes(escapes) {}

    // The next token; text tokens leave their bytes in Text().
    Token Next(bool* quoted = nullptr)
    {
        if (quoted)
            *quoted = false;
        SkipSpaceAndComments();
        // Running out of text here is a normal end; running out inside quotes is reported as Error
        // further down.
        if (m_p >= m_end)
            return Token::End;
        char c = *m_p;
        if (c == '{')
        {
            ++m_p;
            return Token::Open;
        }
        if (c == '}')
        {
            ++m_p;
            return Token::Close;
        }
        // Brace and end tokens return before this, so Text() keeps the previous word until the
        // next text token overwrites it.
        m_text.clear();
        if (c == '"')
        {
            if (quoted)
                *quoted = true;
            ++m_p;
            while (m_p < m_end && *m_p != '"')
            {
                char ch = *m_p++;
                // With escapes on, \" is consumed here as a pair and cannot close the token. With
                // escapes off, a backslash is an ordinary character.
                if (ch == '\\' && m_bEscapes && m_p < m_end)
                {
                    char e = *m_p++;
                    switch (e)
                    {
                    case 'n': ch = '\n'; break;
                    case 't': ch = '\t'; break;
                    case 'v': ch = '\v'; break;
                    case 'b': ch = '\b'; break;
                    case 'r': ch = '\r'; break;
                    case 'f': ch = '\f'; break;
                    case 'a': ch = '\a'; break;
                    default: ch = e; break; // \\ \" \' \? and any other
                    }
                }
                m_text += ch;
            }
            if (m_p >= m_end)
                return Token::Error; // the quote never closes
            ++m_p;
            return Token::Text;
        }
        // The first character is already known to be no space, quote or brace, so at least one is
        // taken and the reader moves on. Comments are recognised between tokens only, so "//"
        // inside a bare word stays part of it.
        while (m_p < m_end && !IsSpace(*m_p) && *m_p != '"' && *m_p != '{' && *m_p != '}')
            m_text += *m_p++;
        return Token::Text;
    }

    // Skips a platform condition such as [$WIN32] that may follow an entry.
    void SkipCondition()
    {
        SkipSpaceAndComments();
        if (m_p >= m_end || *m_p != '[')
            return;
        const char* p = m_p;
        while (p < m_end && *p != ']' && *p != '\n')
            ++p;
        if (p < m_end && *p == ']')
            m_p = p + 1;
    }

    // Drops the rest of the line (the argument of a # directive).
    void SkipLine()
    {
        while (m_p < m_end && *m_p != '\n')
            ++m_p;
    }

    const std::string& Text() const { return m_text; }

private:
    // A zero byte counts as space, so one between tokens does not end the reading.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0'; }

    void SkipSpaceAndComments()
    {
        // Loops because a comment may be followed by more space and further comments.
        for (;;)
        {
            while (m_p < m_end && IsSpace(*m_p))
                ++m_p;
            if (m_end - m_p >= 2 && m_p[0] == '/' && m_p[1] == '/')
            {
                SkipLine();
                continue;
            }
            return;
        }
    }

    const char* m_p;
    const char* m_end;
    bool m_bEscapes;
    std::string m_text;
};

// --- Text writer ---------------------------------------------------------

void WriteQuoted(CUtlBuffer& buffer, const char* text, bool escapes)
{
    buffer.PutChar('"');
    const char* run = text;
    for (const char* p = text; *p; ++p)
    {
        const char* replacement = nullptr;
        char c = *p;
        if (escapes)
        {
            switch (c)
            {
            case '\n': replacement = "\\n"; break;
            case '\t': replacement = "\\t"; break;
            case '\\': replacement = "\\\\"; break;
            case '"': replacement = "\\\""; break;
            default: break;
            }
        }
        else if (c == '"')
        {
            // Without escapes a quote would end the token and let the rest of
            // the text read as further keys: it is written as an apostrophe.
            replacement = "'";
        }
        if (replacement)
        {
            buffer.Put(run, int(p - run));
            buffer.PutString(replacement);
            run = p + 1;
        }
    }
    // Writes what is left after the last replacement, or the whole text if there was none.
    buffer.Put(run, int(std::strlen(run)));
    buffer.PutChar('"');
}
} // namespace

// --- Construction --------------------------------------------------------

KeyValues::KeyValues(const char* name)
    : m_ullValue(0)
{
    // SetName frees the old name, so m_pName has to start out null.
    SetName(name);
}

KeyValues::KeyValues(const char* name, const char* key1, const char* value1)
    : KeyValues(name)
{
    // The value goes through FindKey, so a null or empty key1 would set this node's own value
    // instead of a sub-key's.
    SetString(key1, value1);
}

KeyValues::KeyValues(const char* name, const char* key1, int value1)
    : KeyValues(name)
{
    SetInt(key1, value1);
}

KeyValues::KeyValues(const char* name, const char* key1, const char* value1, const char* key2, const char* value2)
    : KeyValues(name)
{
    SetString(key1, value1);
    // If key2 equals key1 ignoring case, this overwrites the first value rather than adding a
    // second sub-key.
    SetString(key2, value2);
}

KeyValues::KeyValues(const char* name, const char* key1, int value1, const char* key2, int value2)
    : KeyValues(name)
{
    SetInt(key1, value1);
    SetInt(key2, value2);
}

// Frees everything below the node but does not unlink it from a parent. A node that still hangs in
// a tree must go through RemoveSubKey first.
KeyValues::~KeyValues()
{
    FreeSubKeys();
    ClearValue();
    delete[] m_pName;
}

// The node must have been created with new and must not be used afterwards.
void KeyValues::DeleteThis()
{
    delete this;
}

void KeyValues::FreeSubKeys()
{
    // Without recursion: every sub-key's own sub-keys are moved onto the list
    // before it is freed, so the depth of the tree costs no native stack.
    KeyValues* pending = m_pSub;
    m_pSub = m_pLastSub = nullptr;
    while (pending)
    {
        KeyValues* node = pending;
        pending = node->m_pPeer;
        if (node->m_pSub)
        {
            // Joins the node's sub-keys in front of the remaining list. With A (holding a1 and a2)
            // followed by B, a2 is linked to B and the list becomes a1, a2, B. This relies on
            // m_pLastSub being the true tail.
            node->m_pLastSub->m_pPeer = pending;
            pending = node->m_pSub;
            // Emptied before the delete, so that the destructor's own FreeSubKeys finds nothing
            // and does not free the moved nodes again.
            node->m_pSub = node->m_pLastSub = nullptr;
        }
        node->m_pPeer = nullptr;
        delete node;
    }
}

void KeyValues::Clear()
{
    FreeSubKeys();
}

void KeyValues::SetName(const char* name)
{
    // Copied before the old name is freed, so the argument may point into the current name. Null
    // becomes an empty name.
    char* copy = CopyText(name);
    delete[] m_pName;
    m_pName = copy;
}

// Frees both texts, including one that GetString or GetWString made on demand, so a stale text
// cannot outlive the value it was made from.
void KeyValues::ClearValue()
{
    delete[] m_sValue;
    m_sValue = nullptr;
    delete[] m_wsValue;
    m_wsValue = nullptr;
    m_ullValue = 0;
    m_iDataType = TYPE_NONE;
}

// --- Structure -----------------------------------------------------------

KeyValues* KeyValues::FindKey(const char* keyName, bool create)
{
    if (!keyName || !*keyName)
        return this;
    for (KeyValues* sub = m_pSub; sub; sub = sub->m_pPeer)
    {
        if (strcasecmp(sub->GetName(), keyName) == 0)
            return sub;
    }
    return create ? CreateKey(keyName) : nullptr;
}

const KeyValues* KeyValues::FindKey(const char* keyName) const
{
    return const_cast<KeyValues*>(this)->FindKey(keyName, false);
}

// Adds a sub-key even if the name is already taken; FindKey then still returns the earlier one.
// The new node takes over this node's escape setting.
KeyValues* KeyValues::CreateKey(const char* keyName)
{
    KeyValues* sub = new KeyValues(keyName);
    sub->m_bEscapes = m_bEscapes;
    AddSubKey(sub);
    return sub;
}

// Names the new sub-key one above the highest wholly numeric name: beside "1", "3" and "7a" it
// becomes "4". Without a positive numeric name it is "1".
KeyValues* KeyValues::CreateNewKey()
{
    long long highest = 0;
    for (KeyValues* sub = m_pSub; sub; sub = sub->m_pPeer)
    {
        char* end = nullptr;
        long long value = std::strtoll(sub->GetName(), &end, 10);
        if (end && *end == '\0' && value > highest)
            highest = value;
    }
    char name[32];
    // At the largest long long the name is repeated, because adding one would overflow.
    std::snprintf(name, sizeof(name), "%lld", highest == LLONG_MAX ? highest : highest + 1);
    return CreateKey(name);
}

// Takes ownership of subKey and appends it. It must not be in another list, since its peer link is
// overwritten here.
void KeyValues::AddSubKey(KeyValues* subKey)
{
    if (!subKey || subKey == this)
        return;
    subKey->m_pPeer = nullptr;
    if (m_pLastSub)
        m_pLastSub->m_pPeer = subKey;
    else
        m_pSub = subKey;
    m_pLastSub = subKey;
    // A node holds either a value or sub-keys, so gaining a sub-key drops the value.
    if (m_iDataType != TYPE_NONE)
        ClearValue();
}

// Unlinks the sub-key without deleting it, so the caller owns it from then on. A node that is not
// a direct sub-key is left alone.
void KeyValues::RemoveSubKey(KeyValues* subKey)
{
    KeyValues* previous = nullptr;
    for (KeyValues* sub = m_pSub; sub; previous = sub, sub = sub->m_pPeer)
    {
        if (sub != subKey)
            continue;
        (previous ? previous->m_pPeer : m_pSub) = sub->m_pPeer;
        // The tail must step back with the removal, or the next AddSubKey would link onto the
        // removed node.
        if (m_pLastSub == sub)
            m_pLastSub = previous;
        sub->m_pPeer = nullptr;
        return;
    }
}

// Sections are the nodes of TYPE_NONE, even when empty. This and GetNextTrueSubKey walk them in
// order and skip the values between.
KeyValues* KeyValues::GetFirstTrueSubKey() const
{
    KeyValues* sub = m_pSub;
    while (sub && sub->m_iDataType != TYPE_NONE)
        sub = sub->m_pPeer;
    return sub;
}

KeyValues* KeyValues::GetNextTrueSubKey() const
{
    KeyValues* sub = m_pPeer;
    while (sub && sub->m_iDataType != TYPE_NONE)
        sub = sub->m_pPeer;
    return sub;
}

// The counterpart for values: together with GetNextValue it visits the sub-keys that carry a type
// and passes over the sections.
KeyValues* KeyValues::GetFirstValue() const
{
    KeyValues* sub = m_pSub;
    while (sub && sub->m_iDataType == TYPE_NONE)
        sub = sub->m_pPeer;
    return sub;
}

KeyValues* KeyValues::GetNextValue() const
{
    KeyValues* sub = m_pPeer;
    while (sub && sub->m_iDataType == TYPE_NONE)
        sub = sub->m_pPeer;
    return sub;
}

// Copies this node and everything below it, but not its peers. The caller owns the result.
KeyValues* KeyValues::MakeCopy() const
{
    // Breadth by an explicit list of (source, copy) pairs: no recursion.
    auto copyValue = [](const KeyValues* from, KeyValues* to) {
        to->m_bEscapes = from->m_bEscapes;
        to->m_iDataType = from->m_iDataType;
        // Number, colour and pointer values are copied through this one member, so they must share
        // its storage. A copied pointer still refers to the same object.
        to->m_ullValue = from->m_ullValue;
        if (from->m_sValue)
            to->m_sValue = CopyText(from->m_sValue);
        if (from->m_wsValue)
            to->m_wsValue = CopyWide(from->m_wsValue);
    };
    KeyValues* root = new KeyValues(GetName());
    copyValue(this, root);
    std::vector<std::pair<const KeyValues*, KeyValues*>> work{{this, root}};
    while (!work.empty())
    {
        auto [from, to] = work.back();
        work.pop_back();
        for (const KeyValues* sub = from->m_pSub; sub; sub = sub->m_pPeer)
        {
            KeyValues* copy = new KeyValues(sub->GetName());
            copyValue(sub, copy);
            // Appending while walking the source list keeps the sub-keys in order; the order in
            // which the work list is emptied only decides which section is filled first.
            to->AddSubKey(copy);
            if (sub->m_pSub)
                work.emplace_back(sub, copy);
        }
    }
    return root;
}

// --- Values --------------------------------------------------------------

KeyValues* KeyValues::ValueNode(const char* keyName, bool create)
{
    return FindKey(keyName, create);
}

const KeyValues* KeyValues::ValueNodeConst(const char* keyName) const
{
    return FindKey(keyName);
}

KeyValues::types_t KeyValues::GetDataType(const char* keyName) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    return node ? node->m_iDataType : TYPE_NONE;
}

// A missing key counts as empty, and so does a section without sub-keys. An empty string does not,
// because it has a type.
bool KeyValues::IsEmpty(const char* keyName) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    return !node || (node->m_iDataType == TYPE_NONE && !node->m_pSub);
}

// The default covers a missing key or a section. Text that is not a number gives 0 instead.
int KeyValues::GetInt(const char* keyName, int defaultValue) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    if (!node)
        return defaultValue;
    switch (node->m_iDataType)
    {
    case TYPE_STRING: return TextToInt(node->m_sValue);
    case TYPE_WSTRING: return int(std::wcstol(node->m_wsValue, nullptr, 10));
    case TYPE_INT: return node->m_iValue;
    case TYPE_FLOAT: return SaturatedInt(node->m_flValue);
    // Keeps the low 32 bits instead of clamping, so 4294967295 reads as -1.
    case TYPE_UINT64: return int(uint32_t(node->m_ullValue));
    case TYPE_COLOR: return int(node->m_color);
    case TYPE_PTR: return node->m_pValue ? 1 : 0;
    default: return defaultValue;
    }
}

uint64_t KeyValues::GetUint64(const char* keyName, uint64_t defaultValue) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    if (!node)
        return defaultValue;
    switch (node->m_iDataType)
    {
    case TYPE_STRING: return std::strtoull(node->m_sValue, nullptr, 10);
    case TYPE_WSTRING: return std::wcstoull(node->m_wsValue, nullptr, 10);
    // Widened with its sign, so -1 becomes the largest 64-bit value.
    case TYPE_INT: return uint64_t(int64_t(node->m_iValue));
    // Goes through the int range first, so 5e9 gives 2147483647.
    case TYPE_FLOAT: return uint64_t(int64_t(SaturatedInt(node->m_flValue)));
    case TYPE_UINT64: return node->m_ullValue;
    case TYPE_COLOR: return node->m_color;
    default: return defaultValue;
    }
}

float KeyValues::GetFloat(const char* keyName, float defaultValue) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    if (!node)
        return defaultValue;
    switch (node->m_iDataType)
    {
    case TYPE_STRING: return std::strtof(node->m_sValue, nullptr);
    case TYPE_WSTRING: return std::wcstof(node->m_wsValue, nullptr);
    case TYPE_INT: return float(node->m_iValue);
    case TYPE_FLOAT: return node->m_flValue;
    case TYPE_UINT64: return float(node->m_ullValue);
    default: return defaultValue;
    }
}

// The text belongs to the node and lasts until its value is changed or cleared. Numbers and
// colours are turned into text on the first call and kept there, so even this const call can write
// to the node. A returned default is not stored.
const char* KeyValues::GetString(const char* keyName, const char* defaultValue) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    if (!node)
        return defaultValue;
    // Also serves numbers read from a file, which keep their original spelling: "1.50" is returned
    // as written and not as "1.500000".
    if (node->m_sValue)
        return node->m_sValue;
    char text[64];
    switch (node->m_iDataType)
    {
    case TYPE_INT: std::snprintf(text, sizeof(text), "%d", node->m_iValue); break;
    case TYPE_FLOAT: std::snprintf(text, sizeof(text), "%f", double(node->m_flValue)); break;
    case TYPE_UINT64: std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(node->m_ullValue)); break;
    case TYPE_COLOR:
    {
        Color c = Color::FromPacked(node->m_color);
        std::snprintf(text, sizeof(text), "%d %d %d %d", c.r(), c.g(), c.b(), c.a());
        break;
    }
    case TYPE_WSTRING:
        node->m_sValue = WideToUtf8(node->m_wsValue);
        return node->m_sValue;
    default:
        // Sub-keys have no text; a pointer's address is not shown.
        return defaultValue;
    }
    node->m_sValue = CopyText(text);
    return node->m_sValue;
}

const wchar_t* KeyValues::GetWString(const char* keyName, const wchar_t* defaultValue) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    if (!node)
        return defaultValue;
    if (node->m_wsValue)
        return node->m_wsValue;
    if (node->m_iDataType == TYPE_NONE || node->m_iDataType == TYPE_PTR)
        return defaultValue;
    // The null key asks the node for its own text, and the null default shows when there is none.
    // For a number this leaves both the narrow and the wide text stored in the node.
    const char* text = node->GetString(nullptr, nullptr);
    if (!text)
        return defaultValue;
    node->m_wsValue = Utf8ToWide(text);
    return node->m_wsValue;
}

void* KeyValues::GetPtr(const char* keyName, void* defaultValue) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    // No other type is converted, so a number is never taken for an address.
    return node && node->m_iDataType == TYPE_PTR ? node->m_pValue : defaultValue;
}

Color KeyValues::GetColor(const char* keyName, Color defaultValue) const
{
    const KeyValues* node = ValueNodeConst(keyName);
    if (!node)
        return defaultValue;
    if (node->m_iDataType == TYPE_COLOR)
        return Color::FromPacked(node->m_color);
    if (node->m_iDataType == TYPE_STRING)
    {
        int r = 0, g = 0, b = 0, a = 255;
        // Three numbers are enough and alpha then stays 255: "255 0 0" gives opaque red. Fewer
        // than three give the default.
        if (std::sscanf(node->m_sValue, "%d %d %d %d", &r, &g, &b, &a) >= 3)
            return Color(r, g, b, a);
    }
    return defaultValue;
}

void KeyValues::SetTextValue(const char* value, size_t length)
{
    // The copy comes first because the value may point into this node's old text or one of its
    // sub-keys, which are freed next.
    char* copy = CopyText(value, length);
    FreeSubKeys();
    ClearValue();
    m_sValue = copy;
    m_iDataType = TYPE_STRING;
}

void KeyValues::SetString(const char* keyName, const char* value)
{
    // Creates the sub-key if it is missing. The other setters do the same, and each replaces
    // whatever value or sub-keys the node had.
    KeyValues* node = ValueNode(keyName, true);
    if (!value)
        value = "";
    node->SetTextValue(value, std::strlen(value));
}

void KeyValues::SetWString(const char* keyName, const wchar_t* value)
{
    KeyValues* node = ValueNode(keyName, true);
    wchar_t* copy = CopyWide(value ? value : L"");
    node->FreeSubKeys();
    node->ClearValue();
    node->m_wsValue = copy;
    node->m_iDataType = TYPE_WSTRING;
}

void KeyValues::SetInt(const char* keyName, int value)
{
    KeyValues* node = ValueNode(keyName, true);
    node->FreeSubKeys();
    // Besides the old value this drops any text made from it, so GetString cannot return the
    // previous number.
    node->ClearValue();
    node->m_iValue = value;
    node->m_iDataType = TYPE_INT;
}

void KeyValues::SetUint64(const char* keyName, uint64_t value)
{
    KeyValues* node = ValueNode(keyName, true);
    node->FreeSubKeys();
    node->ClearValue();
    node->m_ullValue = value;
    node->m_iDataType = TYPE_UINT64;
}

void KeyValues::SetFloat(const char* keyName, float value)
{
    KeyValues* node = ValueNode(keyName, true);
    node->FreeSubKeys();
    node->ClearValue();
    node->m_flValue = value;
    node->m_iDataType = TYPE_FLOAT;
}

void KeyValues::SetPtr(const char* keyName, void* value)
{
    KeyValues* node = ValueNode(keyName, true);
    node->FreeSubKeys();
    node->ClearValue();
    node->m_pValue = value;
    node->m_iDataType = TYPE_PTR;
}

void KeyValues::SetColor(const char* keyName, Color value)
{
    KeyValues* node = ValueNode(keyName, true);
    node->FreeSubKeys();
    node->ClearValue();
    node->m_color = value.Packed();
    node->m_iDataType = TYPE_COLOR;
}

// --- Text form -----------------------------------------------------------

KeyValues::types_t KeyValues::ClassifyValueText(const char* text)
{
    const char* p = text;
    if (*p == '-')
        ++p;
    size_t digits = 0;
    bool point = false;
    for (; *p; ++p)
    {
        if (*p >= '0' && *p <= '9')
            ++digits;
        else if (*p == '.' && !point)
            point = true;
        else
            return TYPE_STRING;
    }
    // Rejects texts without a digit, such as "", "-" and ".", as well as very long numbers.
    if (digits == 0 || digits > 64)
        return TYPE_STRING;
    if (!point)
    {
        errno = 0;
        long long value = std::strtoll(text, nullptr, 10);
        // A whole number beyond the int range stays a string, so "2147483648" keeps all its digits
        // instead of being clamped.
        return errno == 0 && value >= INT_MIN && value <= INT_MAX ? TYPE_INT : TYPE_STRING;
    }
    return std::isfinite(std::strtof(text, nullptr)) ? TYPE_FLOAT : TYPE_STRING;
}

bool KeyValues::LoadFromBuffer(const char* resourceName, const char* text)
{
    return LoadFromBuffer(resourceName, text, text ? std::strlen(text) : 0);
}

bool KeyValues::LoadFromBuffer(const char* resourceName, const CUtlBuffer& buffer)
{
    const char* text = buffer.String();
    // The length comes from the write position, so the buffer's text needs no terminator.
    size_t length = size_t(buffer.TellPut());
    // A text ends at its first zero byte.
    const void* zero = std::memchr(text, '\0', length);
    if (zero)
        length = size_t(static_cast<const char*>(zero) - text);
    return LoadFromBuffer(resourceName, text, length);
}

// Succeeds if the text holds at least one well-formed section and nothing malformed. Read keys are
// added behind existing ones, and after a failure those already read remain in this node.
bool KeyValues::LoadFromBuffer(const char*, const char* text, size_t length)
{
    if (!text)
        return false;
    Reader reader(text, length, m_bEscapes);
    bool sawSection = false;
    for (;;)
    {
        bool quoted = false;
        Token token = reader.Next(&quoted);
        if (token == Token::End)
            return sawSection;
        if (token != Token::Text)
            return false;
        // #include and #base lines name other files: never followed.
        if (!quoted && (reader.Text() == "#include" || reader.Text() == "#base"))
        {
            reader.SkipLine();
            continue;
        }
        // Copied, because reading on overwrites the reader's text.
        std::string sectionName = reader.Text();
        reader.SkipCondition();
        if (reader.Next() != Token::Open)
            return false;

        // The first section fills this node; later ones are read into a
        // scratch node so the whole text is checked, then dropped.
        KeyValues::AutoDelete scratch(sawSection ? new KeyValues(sectionName.c_str()) : nullptr);
        KeyValues* target = sawSection ? scratch.Get() : this;
        if (!sawSection)
        {
            // This node takes the section's name, and any value it had gives way to the sub-keys
            // to come.
            SetName(sectionName.c_str());
            if (m_iDataType != TYPE_NONE)
                ClearValue();
        }
        sawSection = true;

        // The sections still open, innermost last. Their parents own them, so returning early
        // loses no memory. Nesting uses this list instead of the native stack.
        std::vector<KeyValues*> open{target};
        while (!open.empty())
        {
            token = reader.Next(&quoted);
            if (token == Token::Close)
            {
                open.pop_back();
                continue;
            }
            if (token != Token::Text)
                return false; // end inside a section, a stray "{" or an open quote
            std::string name = reader.Text();
            reader.SkipCondition();
            token = reader.Next(&quoted);
            // The token after a name decides what it is: a brace starts a section, a text is the
            // value.
            if (token == Token::Open)
            {
                KeyValues* section = open.back()->CreateKey(name.c_str());
                open.push_back(section);
                continue;
            }
            if (token != Token::Text)
                return false;
            KeyValues* entry = open.back()->CreateKey(name.c_str());
            const std::string& value = reader.Text();
            entry->SetTextValue(value.data(), value.size());
            // A value with a zero byte inside quotes is longer than its C string; it stays a
            // string instead of being judged by its first part.
            types_t type = std::strlen(entry->m_sValue) == value.size() ? ClassifyValueText(entry->m_sValue) : TYPE_STRING;
            if (type == TYPE_INT)
                entry->m_iValue = TextToInt(entry->m_sValue);
            else if (type == TYPE_FLOAT)
                entry->m_flValue = std::strtof(entry->m_sValue, nullptr);
            // The number is stored beside the text, not in place of it. For "007" GetInt gives 7,
            // while GetString and the writer still give "007".
            entry->m_iDataType = type;
            reader.SkipCondition();
        }
    }
}

// Writes this node as a section, even if it holds a value, followed by all that lies below it.
// Types are not written, so a colour comes back as a string when the text is loaded again.
void KeyValues::RecursiveSaveToBuffer(CUtlBuffer& buffer, int indentLevel) const
{
    // Without recursion: a stack of the sections still open.
    struct Open
    {
        const KeyValues* node;
        // The sub-key to write next; null once the section can be closed.
        const KeyValues* next;
        int indent;
    };
    auto openSection = [&](const KeyValues* node, int indent) {
        buffer.PutTabs(indent);
        WriteQuoted(buffer, node->GetName(), m_bEscapes);
        buffer.PutChar('\n');
        buffer.PutTabs(indent);
        buffer.PutString("{\n");
    };
    if (indentLevel < 0)
        indentLevel = 0;
    openSection(this, indentLevel);
    std::vector<Open> open{{this, m_pSub, indentLevel}};
    while (!open.empty())
    {
        Open& top = open.back();
        const KeyValues* sub = top.next;
        if (!sub)
        {
            buffer.PutTabs(top.indent);
            buffer.PutString("}\n");
            open.pop_back();
            continue;
        }
        // The position is moved on and the indent copied before anything is pushed, because
        // push_back may move the elements and leave top dangling.
        top.next = sub->m_pPeer;
        int indent = top.indent + 1;
        // Anything without a value is written as a section, so an empty one comes out as a pair of
        // braces and survives a reload.
        if (sub->m_iDataType == TYPE_NONE)
        {
            openSection(sub, indent);
            open.push_back({sub, sub->m_pSub, indent});
            continue;
        }
        buffer.PutTabs(indent);
        WriteQuoted(buffer, sub->GetName(), m_bEscapes);
        buffer.PutString("\t\t");
        WriteQuoted(buffer, sub->GetString(), m_bEscapes);
        buffer.PutChar('\n');
    }
}
