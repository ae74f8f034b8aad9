// A model's JSON read in one pass straight into the document: no tree of values, no copy of
// the text. Strings stay in the file's bytes until a member needs one (a data URI's payload
// is only located: the buffer step decodes it from the file), numbers are read where they
// stand.
//
//   ReadGltfJson -> Json (the text: values, limits, UTF-8, escapes)
//                -> the document's members, each section's objects as tinygltf reads them
//                -> RefusalCode, for a text refused: invalid JSON or invalid glTF
//
// Strict JSON (RFC 8259, UTF-8 checked, a leading byte-order mark passed over), at most
// kMaxJsonNesting levels and kMaxJsonValues values. Numbers fall into three kinds as the
// usual JSON libraries make them: an unsigned integer, a negative integer (each within 64
// bits) or a float; a float out of double's range is an error. Where a member appears twice
// in an object, the last one counts. Sections the meshes never use (animations, skins,
// cameras, samplers, lights, extensions other than the two lists) are passed over unread.
//
//   [SECTION] The text                   values, limits, UTF-8, escapes, numbers
//   [SECTION] The document's members     each section's objects as tinygltf reads them
//   [SECTION] Which code a refused text gets
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "assets/gltf_document.h"
#include "assets/limits.h"

namespace {

// ---------------------------------------------------------------------------------------
// [SECTION] The text
// ---------------------------------------------------------------------------------------
enum class Kind : uint8_t { Invalid, Null, Bool, Number, String, Array, Object };
enum class NumberKind : uint8_t { Unsigned, Negative, Float };

struct Number {
    NumberKind kind = NumberKind::Float;
    uint64_t bits = 0;  // the integer, two's complement
    double value = 0;
};

// A string as written: its bytes between the quotes, and whether it holds escapes.
struct Str {
    const uint8_t* p = nullptr;
    size_t n = 0;
    bool escaped = false;
};

struct Key {
    const char* p;
    size_t n;
    template <size_t N>
    bool Is(const char (&name)[N]) const {
        return n == N - 1 && memcmp(p, name, N - 1) == 0;
    }
};

int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Hex4(const uint8_t* p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = HexDigit(p[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

void PutUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(char(c));
    } else if (c < 0x800) {
        out->push_back(char(0xC0 | (c >> 6)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(char(0xE0 | (c >> 12)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (c >> 18)));
        out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    }
}

// A string's text with its escapes undone (they were checked when it was read).
void Decode(const Str& s, std::string* out) {
    if (!s.escaped) {
        out->assign(reinterpret_cast<const char*>(s.p), s.n);
        return;
    }
    out->clear();
    for (size_t i = 0; i < s.n; ++i) {
        const uint8_t c = s.p[i];
        if (c != '\\') {
            out->push_back(char(c));
            continue;
        }
        const uint8_t e = s.p[++i];
        switch (e) {
            case 'b': out->push_back('\b'); break;
            case 'f': out->push_back('\f'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'u': {
                uint32_t cp = uint32_t(Hex4(s.p + i + 1));
                i += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF) {  // a pair, checked when read
                    const uint32_t low = uint32_t(Hex4(s.p + i + 3));
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                PutUtf8(cp, out);
                break;
            }
            default: out->push_back(char(e)); break;  // " \ /
        }
    }
}

class Json {
public:
    Json(const uint8_t* text, size_t size) : p_(text), end_(text + size) {
        if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) p_ += 3;
    }

    bool Failed() const { return failed_; }
    bool Fail() {
        failed_ = true;
        p_ = end_;
        return false;
    }
    // After the root value: nothing but white space.
    bool AtEnd() {
        Ws();
        return !failed_ && p_ == end_;
    }

    Kind Next() {
        Ws();
        if (p_ == end_) return Fail(), Kind::Invalid;
        switch (*p_) {
            case '{': return Kind::Object;
            case '[': return Kind::Array;
            case '"': return Kind::String;
            case 't':
            case 'f': return Kind::Bool;
            case 'n': return Kind::Null;
            default: return (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) ? Kind::Number : Kind::Invalid;
        }
    }

    // Every reader below takes one whole value, whatever it is; false when it is not of the
    // kind asked for (the output untouched) or the text is broken (Failed()).
    template <typename F>
    bool Object(F&& member) {
        if (Next() != Kind::Object) return Skip(), false;
        if (!Enter()) return false;
        ++p_;
        Ws();
        if (p_ < end_ && *p_ == '}') return Leave();
        std::string scratch;
        while (!failed_) {
            Ws();
            Str key;
            if (p_ == end_ || *p_ != '"' || !ScanString(&key)) return Fail();
            Key k{reinterpret_cast<const char*>(key.p), key.n};
            if (key.escaped) {
                Decode(key, &scratch);
                k = {scratch.data(), scratch.size()};
            }
            Ws();
            if (p_ == end_ || *p_ != ':') return Fail();
            ++p_;
            member(k);
            if (failed_) return false;
            Ws();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == '}') return Leave();
            return Fail();
        }
        return false;
    }

    template <typename F>
    bool Array(F&& element) {
        if (Next() != Kind::Array) return Skip(), false;
        if (!Enter()) return false;
        ++p_;
        Ws();
        if (p_ < end_ && *p_ == ']') return Leave();
        while (!failed_) {
            element();
            if (failed_) return false;
            Ws();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == ']') return Leave();
            return Fail();
        }
        return false;
    }

    bool Skip() {
        switch (Next()) {
            case Kind::Object: return Object([this](const Key&) { Skip(); });
            case Kind::Array: return Array([this] { Skip(); });
            case Kind::String: {
                Str s;
                return Count() && ScanString(&s);
            }
            case Kind::Number: {
                Number n;
                return Count() && ScanNumber(&n, false);
            }
            case Kind::Bool:
            case Kind::Null: return Count() && ScanLiteral(nullptr);
            default: return Fail();
        }
    }

    bool Int(int* out) {  // any integer, taken to its low 32 bits
        Number n;
        if (!ReadNumber(&n) || n.kind == NumberKind::Float) return false;
        *out = int(uint32_t(n.bits));
        return true;
    }
    bool Unsigned(uint64_t* out) {
        Number n;
        if (!ReadNumber(&n) || n.kind != NumberKind::Unsigned) return false;
        *out = n.bits;
        return true;
    }
    bool AnyNumber(double* out) {
        Number n;
        if (!ReadNumber(&n)) return false;
        *out = n.value;
        return true;
    }
    bool Bool(bool* out) {
        if (Next() != Kind::Bool) return Skip(), false;
        bool b = false;
        if (!Count() || !ScanLiteral(&b)) return false;
        *out = b;
        return true;
    }
    bool Raw(Str* out) {
        if (Next() != Kind::String) return Skip(), false;
        return Count() && ScanString(out);
    }
    bool Text(std::string* out) {
        Str s;
        if (!Raw(&s)) return false;
        Decode(s, out);
        return true;
    }

private:
    void Ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool Count() { return ++values_ <= kMaxJsonValues || Fail(); }
    bool Enter() {
        if (!Count()) return false;
        return ++depth_ <= kMaxJsonNesting || Fail();
    }
    bool Leave() {
        ++p_;
        --depth_;
        return true;
    }

    bool ReadNumber(Number* n) {
        if (Next() != Kind::Number) return Skip(), false;
        return Count() && ScanNumber(n);
    }

    bool ScanLiteral(bool* value) {
        const size_t left = size_t(end_ - p_);
        if (left >= 4 && memcmp(p_, "true", 4) == 0) {
            if (value) *value = true;
            p_ += 4;
            return true;
        }
        if (left >= 5 && memcmp(p_, "false", 5) == 0) {
            if (value) *value = false;
            p_ += 5;
            return true;
        }
        if (left >= 4 && memcmp(p_, "null", 4) == 0 && !value) {
            p_ += 4;
            return true;
        }
        return Fail();
    }

    // At the opening quote. Plain printable ASCII runs to the next quote (checked a block at a
    // time: megabytes of base64 pass through here); anything else is read byte by byte.
    bool ScanString(Str* out) {
        const uint8_t* start = ++p_;
        const void* quote = memchr(start, '"', size_t(end_ - start));
        if (!quote) return Fail();
        const uint8_t* q = static_cast<const uint8_t*>(quote);
        uint8_t outside = 0;
        for (const uint8_t* s = start; s < q; ++s)
            outside |= uint8_t(uint8_t(*s - 0x20) > 0x5E) | uint8_t(*s == '\\');
        if (!outside) {
            *out = {start, size_t(q - start), false};
            p_ = q + 1;
            return true;
        }
        bool escaped = false;
        const uint8_t* s = start;
        while (s < end_ && *s != '"') {
            const uint8_t c = *s;
            if (c == '\\') {
                escaped = true;
                if (end_ - s < 2) return Fail();
                const uint8_t e = s[1];
                if (e == 'u') {
                    if (end_ - s < 6) return Fail();
                    const int cp = Hex4(s + 2);
                    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return Fail();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end_ - s < 12 || s[6] != '\\' || s[7] != 'u') return Fail();
                        const int low = Hex4(s + 8);
                        if (low < 0xDC00 || low > 0xDFFF) return Fail();
                        s += 12;
                    } else {
                        s += 6;
                    }
                    continue;
                }
                if (!strchr("\"\\/bfnrt", e) || e == 0) return Fail();
                s += 2;
                continue;
            }
            if (c < 0x20) return Fail();
            if (c < 0x80) {
                ++s;
                continue;
            }
            const size_t n = Utf8Length(s);
            if (!n) return Fail();
            s += n;
        }
        if (s == end_) return Fail();
        *out = {start, size_t(s - start), escaped};
        p_ = s + 1;
        return true;
    }

    // Bytes of the well-formed UTF-8 sequence at s (its lead byte 0x80 or above), or 0.
    size_t Utf8Length(const uint8_t* s) const {
        const size_t left = size_t(end_ - s);
        auto in = [](uint8_t c, uint8_t lo, uint8_t hi) { return c >= lo && c <= hi; };
        const uint8_t c = s[0];
        if (in(c, 0xC2, 0xDF)) return left >= 2 && in(s[1], 0x80, 0xBF) ? 2 : 0;
        if (in(c, 0xE0, 0xEF)) {
            if (left < 3) return 0;
            const uint8_t lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            return in(s[1], lo, hi) && in(s[2], 0x80, 0xBF) ? 3 : 0;
        }
        if (in(c, 0xF0, 0xF4)) {
            if (left < 4) return 0;
            const uint8_t lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            return in(s[1], lo, hi) && in(s[2], 0x80, 0xBF) && in(s[3], 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    // With `needed` false a float is only checked (that it lies within double's range).
    bool ScanNumber(Number* n, bool needed = true) {
        const uint8_t* start = p_;
        auto digit = [this] { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (!digit()) return Fail();
        if (*p_ == '0') ++p_;
        else
            while (digit()) ++p_;
        const uint8_t* intEnd = p_;
        const uint8_t* expStart = nullptr;
        bool isFloat = false;
        if (p_ < end_ && *p_ == '.') {
            isFloat = true;
            ++p_;
            if (!digit()) return Fail();
            while (digit()) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            isFloat = true;
            ++p_;
            expStart = p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digit()) return Fail();
            while (digit()) ++p_;
        }
        if (!isFloat) {
            uint64_t v = 0;
            bool fits = true;
            for (const uint8_t* d = start + (negative ? 1 : 0); d < intEnd; ++d) {
                const uint64_t digitValue = uint64_t(*d - '0');
                if (v > (UINT64_MAX - digitValue) / 10) {
                    fits = false;
                    break;
                }
                v = v * 10 + digitValue;
            }
            if (fits && !negative) {
                *n = {NumberKind::Unsigned, v, double(v)};
                return true;
            }
            if (fits && v <= (uint64_t(1) << 63)) {
                const uint64_t bits = 0 - v;
                *n = {NumberKind::Negative, bits, double(int64_t(bits))};
                return true;
            }
        }
        // Floats, and integers too long for 64 bits. Below 10^308 a number is finite for
        // certain; only a value that is needed, or one near the end of the range, is converted.
        if (!needed) {
            const uint8_t* lead = start + (negative ? 1 : 0);
            while (lead < intEnd - 1 && *lead == '0') ++lead;
            long magnitude = long(intEnd - lead);
            if (expStart) {
                const bool down = *expStart == '-';
                long e = 0;
                for (const uint8_t* d = expStart + (*expStart == '+' || down ? 1 : 0); d < p_ && e < 100000; ++d)
                    e = e * 10 + (*d - '0');
                magnitude += down ? -e : e;
            }
            if (magnitude <= 307) {
                *n = {NumberKind::Float, 0, 0.0};
                return true;
            }
        }
        std::string text(reinterpret_cast<const char*>(start), size_t(p_ - start));
        const double value = strtod(text.c_str(), nullptr);
        if (!std::isfinite(value)) return Fail();
        *n = {NumberKind::Float, 0, value};
        return true;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    size_t values_ = 0;
    int depth_ = 0;
    bool failed_ = false;
};

// ---------------------------------------------------------------------------------------
// [SECTION] The document's members
// ---------------------------------------------------------------------------------------
// Attribute kinds as the name reads: "COLOR", "COLOR_1" are colours; "TEXCOORD_0" and
// "TEXCOORD" are the first texture-coordinate set. The last one listed of a kind counts,
// under the kind's own name; other attributes keep theirs.
enum AttributeSlot { kSlotPosition, kSlotNormal, kSlotTexcoord0, kSlotColour, kSlotOther };

AttributeSlot ClassifyAttribute(const Key& name) {
    if (name.n == 0 || name.p[0] == '_') return kSlotOther;
    const char* us = static_cast<const char*>(memchr(name.p, '_', name.n));
    const size_t head = us ? size_t(us - name.p) : name.n;
    auto headIs = [&](const char* h) { return strlen(h) == head && memcmp(name.p, h, head) == 0; };
    if (headIs("POSITION")) return kSlotPosition;
    if (headIs("NORMAL")) return kSlotNormal;
    if (headIs("COLOR")) return kSlotColour;
    if (!headIs("TEXCOORD")) return kSlotOther;
    if (!us) return kSlotTexcoord0;
    // The set number as atoi reads it: leading blanks and a sign, then digits.
    const std::string set(us + 1, name.p + name.n);
    return atoi(set.c_str()) == 0 ? kSlotTexcoord0 : kSlotOther;
}

const char* const kSlotNames[4] = {"POSITION", "NORMAL", "TEXCOORD_0", "COLOR_0"};

class DocumentReader {
public:
    DocumentReader(GltfDocument* doc, const uint8_t* text, size_t size)
        : doc_(doc), j_(text, size) {}

    bool Read() {
        const bool object = j_.Object([this](const Key& k) { Member(k); });
        for (bool refused : refused_)
            if (refused) return false;
        return object && j_.AtEnd();
    }

private:
    // The sections whose last occurrence holds an element the reader refuses.
    enum SectionId { kBuffers, kViews, kAccessors, kMeshes, kNodes, kScenes, kMaterials, kImages, kTextures, kSections };

    // A section: an array of objects, each read by `read` (false: the document is refused,
    // unless the section is written again later).
    template <typename T, typename F>
    void Section(SectionId id, std::vector<T>& out, F&& read) {
        out.clear();
        refused_[id] = false;
        j_.Array([&] {
            T item;
            if (read(item)) out.push_back(std::move(item));
            else refused_[id] = true;
        });
    }

    void IntArray(std::vector<int>& out) {  // up to the first element that is no integer
        out.clear();
        bool whole = true;
        j_.Array([&] {
            int v;
            if (j_.Int(&v) && whole) out.push_back(v);
            else whole = false;
        });
    }

    // Numbers only; false (out untouched) when it is no array of numbers.
    bool NumberArray(std::vector<double>& out) {
        std::vector<double> values;
        bool numbers = true;
        const bool array = j_.Array([&] {
            double v;
            if (j_.AnyNumber(&v)) values.push_back(v);
            else numbers = false;
        });
        if (!array || !numbers) return false;
        out = std::move(values);
        return true;
    }

    int IntOr(int fallback) {
        int v;
        return j_.Int(&v) ? v : fallback;
    }

    void Name(std::string& name) {
        name.clear();
        j_.Text(&name);
    }

    void Member(const Key& k) {
        if (k.Is("buffers")) {
            doc_->sources.clear();
            Section(kBuffers, doc_->buffers, [this](tinygltf::Buffer&) { return Buffer(); });
        } else if (k.Is("bufferViews")) {
            Section(kViews, doc_->bufferViews, [this](tinygltf::BufferView& v) { return BufferView(v); });
        } else if (k.Is("accessors")) {
            Section(kAccessors, doc_->accessors, [this](tinygltf::Accessor& a) { return Accessor(a); });
        } else if (k.Is("meshes")) {
            Section(kMeshes, doc_->meshes, [this](tinygltf::Mesh& m) { return Mesh(m); });
        } else if (k.Is("nodes")) {
            Section(kNodes, doc_->nodes, [this](tinygltf::Node& n) { return Node(n); });
        } else if (k.Is("scenes")) {
            Section(kScenes, doc_->scenes, [this](tinygltf::Scene& s) { return Scene(s); });
        } else if (k.Is("materials")) {
            Section(kMaterials, doc_->materials, [this](tinygltf::Material& m) { return Material(m); });
        } else if (k.Is("images")) {
            Section(kImages, doc_->images, [this](tinygltf::Image& i) { return Image(i); });
        } else if (k.Is("textures")) {
            Section(kTextures, doc_->textures, [this](tinygltf::Texture& t) { return Texture(t); });
        } else if (k.Is("scene")) {
            doc_->defaultScene = IntOr(-1);
        } else if (k.Is("extensionsUsed")) {
            Names(doc_->extensionsUsed);
        } else if (k.Is("extensionsRequired")) {
            Names(doc_->extensionsRequired);
        } else {
            j_.Skip();
        }
    }

    void Names(std::vector<std::string>& out) {  // an element that is no string reads ""
        out.clear();
        j_.Array([&] {
            std::string s;
            j_.Text(&s);
            out.push_back(std::move(s));
        });
    }

    // Buffers: byteLength (a non-negative integer) is required, a URI must be a string.
    // The buffer itself keeps a one-byte placeholder: its bytes are read in a step of their own.
    bool Buffer() {
        GltfBufferSource src;
        bool hasLength = false, uriOk = true;
        const bool object = j_.Object([&](const Key& k) {
            if (k.Is("byteLength")) {
                hasLength = j_.Unsigned(&src.byteLength);
            } else if (k.Is("uri")) {
                Str s;
                src.hasUri = true;
                src.uriInFile = false;
                src.uri.clear();
                uriOk = j_.Raw(&s);
                if (!uriOk) return;
                if (!s.escaped && s.n >= 5 && memcmp(s.p, "data:", 5) == 0) {
                    const void* found = memchr(s.p, ',', s.n);
                    const size_t comma = found ? size_t(static_cast<const uint8_t*>(found) - s.p) : s.n;
                    src.uriInFile = true;
                    src.base64 = comma < s.n && comma >= 7 && memcmp(s.p + comma - 7, ";base64", 7) == 0;
                    src.payloadOffset = size_t(s.p - doc_->file.data()) + comma + 1;
                    src.payloadSize = comma < s.n ? s.n - comma - 1 : 0;
                } else {
                    Decode(s, &src.uri);
                }
            } else {
                j_.Skip();
            }
        });
        if (!object || !hasLength || !uriOk) return false;
        doc_->sources.push_back(std::move(src));
        return true;
    }

    bool BufferView(tinygltf::BufferView& v) {
        bool hasBuffer = false, hasLength = false;
        uint64_t offset = 0, length = 0, stride = 0;
        const bool object = j_.Object([&](const Key& k) {
            if (k.Is("buffer")) {
                hasBuffer = j_.Int(&v.buffer);
            } else if (k.Is("byteOffset")) {
                if (!j_.Unsigned(&offset)) offset = 0;
            } else if (k.Is("byteLength")) {
                hasLength = j_.Unsigned(&length);
            } else if (k.Is("byteStride")) {
                if (!j_.Unsigned(&stride)) stride = 0;
            } else if (k.Is("target")) {
                v.target = IntOr(0);
                if (v.target != TINYGLTF_TARGET_ARRAY_BUFFER &&
                    v.target != TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER)
                    v.target = 0;
            } else if (k.Is("name")) {
                Name(v.name);
            } else {
                j_.Skip();
            }
        });
        if (!object || !hasBuffer || !hasLength) return false;
        // Sizes are held in size_t, as tinygltf holds them.
        v.byteOffset = size_t(offset);
        v.byteLength = size_t(length);
        v.byteStride = size_t(stride);
        return v.byteStride <= 252 && v.byteStride % 4 == 0;
    }

    using SparseBlock = decltype(tinygltf::Accessor::sparse);
    bool Sparse(SparseBlock& sparse) {
        sparse = SparseBlock();
        sparse.isSparse = true;
        bool hasCount = false, hasIndices = false, hasValues = false;
        bool indicesOk = false, valuesOk = false;
        const bool object = j_.Object([&](const Key& k) {
            if (k.Is("count")) {
                hasCount = j_.Int(&sparse.count);
            } else if (k.Is("indices")) {
                hasIndices = true;
                bool view = false, type = false;
                sparse.indices.byteOffset = 0;
                j_.Object([&](const Key& m) {
                    if (m.Is("bufferView")) view = j_.Int(&sparse.indices.bufferView);
                    else if (m.Is("byteOffset")) sparse.indices.byteOffset = IntOr(0);
                    else if (m.Is("componentType")) type = j_.Int(&sparse.indices.componentType);
                    else j_.Skip();
                });
                indicesOk = view && type;
            } else if (k.Is("values")) {
                hasValues = true;
                bool view = false;
                sparse.values.byteOffset = 0;
                j_.Object([&](const Key& m) {
                    if (m.Is("bufferView")) view = j_.Int(&sparse.values.bufferView);
                    else if (m.Is("byteOffset")) sparse.values.byteOffset = IntOr(0);
                    else j_.Skip();
                });
                valuesOk = view;
            } else {
                j_.Skip();
            }
        });
        return object && hasCount && hasIndices && hasValues && indicesOk && valuesOk;
    }

    // componentType, count and type are required; type one of the seven, componentType
    // from BYTE to DOUBLE.
    bool Accessor(tinygltf::Accessor& a) {
        bool hasComponentType = false, hasCount = false, hasType = false, sparseSeen = false,
             sparseOk = false;
        uint64_t componentType = 0, count = 0, offset = 0;
        std::string type;
        const bool object = j_.Object([&](const Key& k) {
            if (k.Is("bufferView")) {
                a.bufferView = IntOr(-1);
            } else if (k.Is("byteOffset")) {
                if (!j_.Unsigned(&offset)) offset = 0;
            } else if (k.Is("normalized")) {
                if (!j_.Bool(&a.normalized)) a.normalized = false;
            } else if (k.Is("componentType")) {
                hasComponentType = j_.Unsigned(&componentType);
            } else if (k.Is("count")) {
                hasCount = j_.Unsigned(&count);
            } else if (k.Is("type")) {
                hasType = j_.Text(&type);
            } else if (k.Is("name")) {
                Name(a.name);
            } else if (k.Is("sparse")) {
                sparseSeen = true;
                sparseOk = Sparse(a.sparse);
            } else {
                j_.Skip();
            }
        });
        if (!object || !hasComponentType || !hasCount || !hasType || (sparseSeen && !sparseOk))
            return false;
        static const struct {
            const char* name;
            int type;
        } kTypes[] = {{"SCALAR", TINYGLTF_TYPE_SCALAR}, {"VEC2", TINYGLTF_TYPE_VEC2},
                      {"VEC3", TINYGLTF_TYPE_VEC3},     {"VEC4", TINYGLTF_TYPE_VEC4},
                      {"MAT2", TINYGLTF_TYPE_MAT2},     {"MAT3", TINYGLTF_TYPE_MAT3},
                      {"MAT4", TINYGLTF_TYPE_MAT4}};
        a.type = -1;
        for (const auto& t : kTypes)
            if (type == t.name) a.type = t.type;
        if (a.type < 0) return false;
        const size_t ct = size_t(componentType);
        if (ct < TINYGLTF_COMPONENT_TYPE_BYTE || ct > TINYGLTF_COMPONENT_TYPE_DOUBLE) return false;
        a.componentType = int(ct);
        a.count = size_t(count);
        a.byteOffset = size_t(offset);
        return true;
    }

    // Attributes must be an object of integers, indices an integer.
    bool Primitive(tinygltf::Primitive& prim) {
        bool attributesOk = true, indicesOk = true;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        const bool object = j_.Object([&](const Key& k) {
            if (k.Is("attributes")) {
                prim.attributes.clear();
                int winners[4];
                bool seen[4] = {false, false, false, false};
                bool integers = true;
                const bool attributes = j_.Object([&](const Key& name) {
                    int accessor;
                    if (!j_.Int(&accessor)) {
                        integers = false;
                        return;
                    }
                    const AttributeSlot slot = ClassifyAttribute(name);
                    if (slot == kSlotOther) {
                        prim.attributes[std::string(name.p, name.n)] = accessor;
                    } else {
                        winners[slot] = accessor;
                        seen[slot] = true;
                    }
                });
                for (int s = 0; s < 4; ++s)
                    if (seen[s]) prim.attributes[kSlotNames[s]] = winners[s];
                attributesOk = attributes && integers;
            } else if (k.Is("indices")) {
                // An index accessor without a buffer view reads zeros: it is kept as any other.
                int v;
                indicesOk = j_.Int(&v);
                prim.indices = indicesOk ? v : -1;
            } else if (k.Is("material")) {
                prim.material = IntOr(-1);
            } else if (k.Is("mode")) {
                prim.mode = IntOr(TINYGLTF_MODE_TRIANGLES);
            } else {
                j_.Skip();
            }
        });
        return object && attributesOk && indicesOk;
    }

    bool Mesh(tinygltf::Mesh& mesh) {
        bool ok = true;
        const bool object = j_.Object([&](const Key& k) {
            if (k.Is("primitives")) {
                mesh.primitives.clear();
                ok = true;
                j_.Array([&] {
                    tinygltf::Primitive prim;
                    if (Primitive(prim)) mesh.primitives.push_back(std::move(prim));
                    else ok = false;
                });
            } else if (k.Is("name")) {
                Name(mesh.name);
            } else {
                j_.Skip();
            }
        });
        return object && ok;
    }

    bool Node(tinygltf::Node& node) {
        return j_.Object([&](const Key& k) {
            if (k.Is("name")) Name(node.name);
            else if (k.Is("mesh")) node.mesh = IntOr(-1);
            else if (k.Is("children")) IntArray(node.children);
            else if (k.Is("skin")) node.skin = IntOr(-1);
            else if (k.Is("camera")) node.camera = IntOr(-1);
            else j_.Skip();
        });
    }

    bool Scene(tinygltf::Scene& scene) {
        return j_.Object([&](const Key& k) {
            if (k.Is("nodes")) IntArray(scene.nodes);
            else if (k.Is("name")) Name(scene.name);
            else j_.Skip();
        });
    }

    // A texture reference: "index" is required (none: -1).
    void TextureInfo(tinygltf::TextureInfo& info) {
        info = tinygltf::TextureInfo();
        j_.Object([&](const Key& k) {
            if (k.Is("index")) info.index = IntOr(-1);
            else if (k.Is("texCoord")) info.texCoord = IntOr(0);
            else j_.Skip();
        });
    }

    // An emissive factor of numbers must have three; a base-colour factor of other than four
    // drops the whole metallic-roughness block (its texture too).
    bool Material(tinygltf::Material& m) {
        bool emissiveOk = true;
        m.emissiveFactor = {0.0, 0.0, 0.0};
        const bool object = j_.Object([&](const Key& k) {
            if (k.Is("name")) {
                Name(m.name);
            } else if (k.Is("emissiveFactor")) {
                m.emissiveFactor = {0.0, 0.0, 0.0};
                std::vector<double> f;
                emissiveOk = !NumberArray(f) || f.size() == 3;
                if (emissiveOk && f.size() == 3) m.emissiveFactor = f;
            } else if (k.Is("emissiveTexture")) {
                TextureInfo(m.emissiveTexture);
            } else if (k.Is("pbrMetallicRoughness")) {
                tinygltf::PbrMetallicRoughness& pbr = m.pbrMetallicRoughness;
                pbr = tinygltf::PbrMetallicRoughness();
                bool factorDropsBlock = false;
                j_.Object([&](const Key& p) {
                    if (p.Is("baseColorFactor")) {
                        std::vector<double> f;
                        pbr.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
                        factorDropsBlock = false;
                        if (NumberArray(f)) {
                            if (f.size() == 4) pbr.baseColorFactor = f;
                            else factorDropsBlock = true;
                        }
                    } else if (p.Is("baseColorTexture")) {
                        TextureInfo(pbr.baseColorTexture);
                    } else {
                        j_.Skip();
                    }
                });
                if (factorDropsBlock) pbr = tinygltf::PbrMetallicRoughness();
            } else {
                j_.Skip();
            }
        });
        return object && emissiveOk;
    }

    // Images: a buffer view must be an integer and a URI a string.
    bool Image(tinygltf::Image& image) {
        bool viewOk = true, uriOk = true;
        const bool object = j_.Object([&](const Key& k) {
            if (k.Is("bufferView")) {
                image.bufferView = -1;
                viewOk = j_.Int(&image.bufferView);
            } else if (k.Is("uri")) {
                image.uri.clear();
                uriOk = j_.Text(&image.uri);
            } else if (k.Is("name")) {
                Name(image.name);
            } else {
                j_.Skip();
            }
        });
        return object && viewOk && uriOk;
    }

    bool Texture(tinygltf::Texture& t) {
        return j_.Object([&](const Key& k) {
            if (k.Is("source")) t.source = IntOr(-1);
            else if (k.Is("sampler")) t.sampler = IntOr(-1);
            else if (k.Is("name")) Name(t.name);
            else j_.Skip();
        });
    }

    GltfDocument* doc_;
    Json j_;
    bool refused_[kSections] = {};
};

// ---------------------------------------------------------------------------------------
// [SECTION] Which code a refused text gets
// ---------------------------------------------------------------------------------------
// Where a string opened just before `start` ends (its closing quote, or `size`).
size_t StringEnd(const uint8_t* text, size_t start, size_t size) {
    size_t i = start;  // a quote after a backslash does not close it
    while (i < size && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return i < size ? i : size;
}

// The limits as counted over the raw text, brackets and commas outside strings: one value
// more than the commas and containers. A text past them is refused whatever else it holds.
bool PastLimits(const uint8_t* text, size_t size) {
    int depth = 0;
    size_t values = 1;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = text[i];
        if (c == '"') {
            i = StringEnd(text, i + 1, size);
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting || ++values > kMaxJsonValues) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',') {
            if (++values > kMaxJsonValues) return true;
        }
    }
    return false;
}

// A text past the limits is invalid glTF (a refusal of ours); one that is no JSON, invalid
// JSON; JSON the reader refuses, invalid glTF.
GltfResult RefusalCode(const uint8_t* text, size_t size, size_t jsonSize) {
    if (PastLimits(text, size)) return kGltfInvalidGltf;
    Json json(text, jsonSize);
    return json.Skip() && json.AtEnd() ? kGltfInvalidGltf : kGltfInvalidJson;
}

}  // namespace

GltfResult ReadGltfJson(GltfDocument* doc, size_t offset, size_t size) {
    const uint8_t* text = doc->file.data() + offset;
    // A zero byte ends the text, as the usual JSON libraries read it: one inside a string
    // leaves it unclosed, one after the document is followed by anything at all.
    const void* zero = memchr(text, 0, size);
    const size_t jsonSize = zero ? size_t(static_cast<const uint8_t*>(zero) - text) : size;
    DocumentReader reader(doc, text, jsonSize);
    if (!reader.Read() || doc->buffers.size() != doc->sources.size())
        return RefusalCode(text, size, jsonSize);
    return kGltfSuccess;
}
