// Every warning inspect gives, from the file's structure and the library's meshes.
//
// [SECTION] Names and kinds          editor duplicate suffixes
// [SECTION] Images                   where a texture's image comes from, its format and size
// [SECTION] Node transforms          world matrices from the file's numbers
// [SECTION] Warnings                 one function per kind, in report order
// [SECTION] Kinds and primitives     RuleFor (the library's naming rules), WalkPrimitives
//                                    (as the library walks the scene)
#include "inspect/model_warnings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include <tiny_gltf.h>  // the node a library mesh points to

#include "assets/glb_mesh.h"    // the library's drawn meshes
#include "assets/gltf_result.h" // what a failure line's code means
#include "assets/limits.h"      // the library's per-model and per-primitive limits and image limit
#include "assets/part_pose.h"   // where the game puts a flipping part's hinge
#include "assets/part_rules.h"  // how names decide kinds

namespace inspect {

using nlohmann::json;

namespace {

// The kinds double as array indices and numbers: SuffixWarnings looks up kKinds[kind] with 0 for
// body, 1 for arm and 2 for flipping part, and PartKindName spells out the same three values.
// Renumbering them means changing both.
constexpr int32_t kBody = Static, kArm = Arm, kFlip = ArmFlip;
// A 16-bit index runs from 0 to 65535, so it can address exactly this many vertices. A mesh of
// 65536 gives no warning, one of 65537 does.
constexpr size_t kIndexWrap = 65536;      // indices are 16 bits
constexpr float kLargestBumper = 5.0f;    // metres across: past this, likely centimetres
constexpr float kSmallestBumper = 0.05f;  // under this, likely kilometres or inches off
// Follows the game's own constant, but the warning texts below spell the height out as 0.56, so
// they need editing by hand when kFlipLift changes.
constexpr float kHingeLift = kFlipLift;
constexpr float kPlaceTolerance = 0.01f;  // metres: an origin this near the hinge is on it

// Goes at the end of a sentence, after "or"; kFixFirst is the same advice as the start of one.
const char* const kFixHint = "run ./korvex fix on the file";
const char* const kFixFirst = "Run ./korvex fix on the file";


// For display only. Comparisons and rule lookups take the raw name, since "(unnamed)" would
// otherwise be matched like a real one.
std::string Label(const std::string& name) { return name.empty() ? "(unnamed)" : name; }

// ---------------------------------------------------------------------------------------
// [SECTION] Names and kinds
// ---------------------------------------------------------------------------------------
// The name without an editor's duplicate suffix (".001" .. ".999"), or itself.
std::string WithoutDuplicateSuffix(const std::string& name) {
    // At least five characters, so something is left before the dot: "Bolt.001" has 8, its dot is
    // at 4 and "Bolt" remains, while a bare ".001" stays whole.
    const size_t n = name.size();
    // isdigit needs a value in unsigned char's range, hence the casts: a byte of a UTF-8 name can
    // be negative as a plain char.
    if (n >= 5 && name[n - 4] == '.' && isdigit(uint8_t(name[n - 3])) && isdigit(uint8_t(name[n - 2])) &&
        isdigit(uint8_t(name[n - 1])))
        return name.substr(0, n - 4);
    // One suffix goes per call, and it has exactly three digits: "Bolt.001.002" becomes
    // "Bolt.001", and "Bolt.1000" is returned as it is.
    return name;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Images
// ---------------------------------------------------------------------------------------
struct ImageInfo {
    // TextureImage later appends the format and buffer view to this for embedded images.
    std::string label;   // "image 0 'paint'"
    std::string format;  // PNG, JPEG, WebP, AVIF, KTX2, BMP, "not PNG or JPEG data", "?"
    bool byUri = false;
    // Zero means not found, and then ImageProblem's pixel limit test cannot fire.
    int width = 0, height = 0;  // PNG and JPEG, when found
    std::string extension;      // the extension that holds the image, when not core glTF
};

// The caller makes sure that at + 3 is inside the string. Each byte goes through uint8_t first,
// because a signed char of 0x80 or more would spread its sign over the upper bits. Bytes 00 00 04
// 00 give 1024.
uint32_t Be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

// Goes by the leading bytes rather than by the file's mimeType. Each branch checks the size before
// it looks at a byte, so short data falls through to the last branch.
void SniffImage(const std::string& bytes, ImageInfo* info) {
    // compare throws std::out_of_range when i is past the end, so the size test has to stand to
    // the left of each at() call.
    auto at = [&](size_t i, const char* text) { return bytes.compare(i, strlen(text), text) == 0; };
    if (bytes.size() >= 24 && at(1, "PNG")) {
        info->format = "PNG";
        // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
        // type, which puts the width at 16 and the height at 20. That is why 24 bytes are needed.
        info->width = int(Be32(bytes, 16)), info->height = int(Be32(bytes, 20));
    } else if (bytes.size() >= 4 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8) {
        info->format = "JPEG";
        // Steps from segment to segment, starting after the two-byte start marker. The bound
        // covers the furthest byte read below, i + 8. If the data ends before a frame header,
        // width and height stay 0.
        for (size_t i = 2; i + 9 < bytes.size();) {
            if (uint8_t(bytes[i]) != 0xFF) break;
            const uint8_t marker = uint8_t(bytes[i + 1]);
            const size_t length = size_t(uint8_t(bytes[i + 2])) << 8 | uint8_t(bytes[i + 3]);
            // C0 to CF are the frame headers that carry the picture's size, except C4 (Huffman
            // tables), C8 (reserved) and CC (arithmetic coding tables).
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                // After the marker and length comes one byte of sample precision, so the height is
                // at i + 5. JPEG stores height before width, the reverse of PNG.
                info->height = int(uint8_t(bytes[i + 5])) << 8 | uint8_t(bytes[i + 6]);
                info->width = int(uint8_t(bytes[i + 7])) << 8 | uint8_t(bytes[i + 8]);
                break;
            }
            // The length counts its own two bytes but not the marker's two: a segment at 2 with
            // length 16 is followed by one at 20.
            i += 2 + length;
        }
    } else if (bytes.size() >= 12 && at(0, "RIFF") && at(8, "WEBP")) {
        info->format = "WebP";
    } else if (bytes.size() >= 12 && at(4, "ftyp") && (at(8, "avif") || at(8, "avis"))) {
        info->format = "AVIF";
    } else if (bytes.size() >= 12 && uint8_t(bytes[0]) == 0xAB && at(1, "KTX 20")) {
        info->format = "KTX2";
    } else if (bytes.size() >= 2 && at(0, "BM")) {
        info->format = "BMP";
    } else {
        info->format = "not PNG or JPEG data";
    }
}

// The image a texture shows: core glTF's source, or one an extension names instead
// (EXT_texture_webp, EXT_texture_avif, KHR_texture_basisu).
bool TextureImage(const GltfFile& file, int texture, int* source, ImageInfo* info) {
    const json& textures = ArrayAt(file.doc, "textures");
    // The sign is tested first, since a negative index cast to size_t would turn into a huge one.
    // A false return means there is no image to describe, and callers must then not use *source as
    // an index.
    if (texture < 0 || size_t(texture) >= textures.size()) return false;
    *source = IntAt(textures[texture], "source");
    // Core glTF's source wins when both are there. Without it the first extension with a source is
    // taken, in key order, which nlohmann's default object sorts by name: EXT_texture_avif comes
    // before EXT_texture_webp.
    if (*source < 0 && textures[texture].contains("extensions") && textures[texture]["extensions"].is_object())
        for (auto& [name, ext] : textures[texture]["extensions"].items())
            if (IntAt(ext, "source") >= 0) {
                *source = IntAt(ext, "source");
                // ImageProblem shows this name, so that the reader sees which extension brought
                // the format in.
                info->extension = name;
                break;
            }
    const json& images = ArrayAt(file.doc, "images");
    if (*source < 0 || size_t(*source) >= images.size()) return false;
    const json& image = images[*source];
    const std::string name = StringAt(image, "name");
    info->label = Fmt("image %d%s", *source, name.empty() ? "" : (" '" + name + "'").c_str());
    // An image with a URI is never opened here. Its format is a guess from the mimeType or from
    // the extension's text anywhere in the URI, and its size stays 0.
    if (!StringAt(image, "uri").empty()) {
        info->byUri = true;
        const std::string mime = StringAt(image, "mimeType"), uri = StringAt(image, "uri");
        info->format = mime == "image/webp" || uri.find(".webp") != std::string::npos   ? "WebP"
                       : mime == "image/avif" || uri.find(".avif") != std::string::npos ? "AVIF"
                       : mime == "image/ktx2" || uri.find(".ktx2") != std::string::npos ? "KTX2"
                                                                                         : "?";
        return true;
    }
    const int view = IntAt(image, "bufferView");
    const json& views = ArrayAt(file.doc, "bufferViews");
    // Stays "?" when the view or its buffer is out of range or the data starts too close to the
    // buffer's end.
    info->format = "?";
    if (view >= 0 && size_t(view) < views.size()) {
        const int buffer = IntAt(views[view], "buffer");
        // Negative numbers from the file become 0 before the cast, which would otherwise make them
        // enormous offsets and lengths.
        const size_t offset = size_t(std::max(0, IntAt(views[view], "byteOffset", 0)));
        const size_t length = size_t(std::max(0, IntAt(views[view], "byteLength", 0)));
        // substr throws when the offset is past the end, so the offset is tested first. At most 64
        // KiB are copied for sniffing; a JPEG whose frame header comes later is still named JPEG,
        // but without a size.
        if (buffer >= 0 && size_t(buffer) < file.buffers.size() && offset + 4 <= file.buffers[buffer].size())
            SniffImage(file.buffers[buffer].substr(offset, std::min<size_t>(length, 1 << 16)), info);
    }
    // Has to follow SniffImage, which settles the format shown here.
    info->label += Fmt(", %s in buffer view %d", info->format.c_str(), view);
    return true;
}

// Compares with the exact words SniffImage and TextureImage write, so a new spelling there needs
// one here. BMP and "?" are not in the list and get one of ImageProblem's later reasons.
bool Undecodable(const std::string& format) { return format == "WebP" || format == "AVIF" || format == "KTX2"; }

// Why the library left an image undecoded, with the way out.
std::string ImageProblem(const ImageInfo& info, bool decodeFailed) {
    // The first reason that fits is the one given. Format comes first because these three formats
    // carry no size here, so the pixel test could say nothing about them. KTX2 gets no ./korvex
    // fix hint, in line with ExtensionWarnings' text for it.
    if (Undecodable(info.format))
        return info.format + (info.extension.empty() ? "" : " (" + info.extension + ")") +
               ", which the game does not decode: export the texture as PNG or JPEG (Blender: the "
               "glTF exporter's Images setting, Automatic or PNG)" +
               (info.format == "KTX2" ? "" : std::string(", or ") + kFixHint);
    // The limit is on pixels, not sides: 8192 x 2048 has as many as 4096 x 4096. The product is
    // taken in 64 bits, as 65536 x 65536 no longer fits an int.
    if (int64_t(info.width) * info.height > kMaxImagePixels)
        return Fmt("%s of %d x %d pixels, over the game's limit of 4096 x 4096 (%lld pixels): scale it down "
                   "(Blender: Image > Resize) or %s",
                   info.format.c_str(), info.width, info.height, (long long)kMaxImagePixels, kFixHint);
    // Comes before the decoder's refusal, since an image kept outside the file needs embedding
    // whatever the log says.
    if (info.byUri) return "images given by URI are not decoded; embed it in the file (Blender: Format glTF Binary)";
    if (decodeFailed) return "the decoder refused it (" + info.format + ")";
    return "not decoded";
}

// ---------------------------------------------------------------------------------------
// [SECTION] Node transforms
// ---------------------------------------------------------------------------------------
using Matrix = std::array<double, 16>;  // column-major

Matrix Identity() {
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// Takes any JSON value: null, a short array or an entry that is not a number gives the fallback
// for that one component, so malformed transforms do not throw.
double Number(const json& a, size_t i, double fallback) {
    return a.is_array() && i < a.size() && a[i].is_number() ? a[i].get<double>() : fallback;
}

// The node's own transform relative to its parent. A full matrix wins; otherwise it is built as
// translation times rotation times scale, with glTF's defaults for what is missing.
Matrix Local(const json& node) {
    Matrix m = Identity();
    if (node.contains("matrix") && node["matrix"].is_array() && node["matrix"].size() == 16) {
        // An entry that is not a number keeps the identity's value.
        for (size_t i = 0; i < 16; ++i) m[i] = Number(node["matrix"], i, m[i]);
        return m;
    }
    const json none;
    const json& t = node.contains("translation") ? node["translation"] : none;
    const json& r = node.contains("rotation") ? node["rotation"] : none;
    const json& s = node.contains("scale") ? node["scale"] : none;
    const double x = Number(r, 0, 0), y = Number(r, 1, 0), z = Number(r, 2, 0), w = Number(r, 3, 1);
    const double sx = Number(s, 0, 1), sy = Number(s, 1, 1), sz = Number(s, 2, 1);
    // Listed column by column, for a quaternion of unit length. A quarter turn about Y has y = w =
    // 0.7071, so the first column is 0, 0, -1: the X axis ends up pointing along -Z.
    const double rot[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w),
                           2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                           2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
    const double scale[3] = {sx, sy, sz};
    // Scaling whole columns applies the scale before the rotation, along the node's own axes.
    // Scaling rows would stretch along the parent's axes instead.
    for (int c = 0; c < 3; ++c)
        for (int r2 = 0; r2 < 3; ++r2) m[c * 4 + r2] = rot[c * 3 + r2] * scale[c];
    m[12] = Number(t, 0, 0), m[13] = Number(t, 1, 0), m[14] = Number(t, 2, 0);
    return m;
}

// Gives a times b, which applies b first and a second, so a parent belongs on the left. The result
// must start at zero because the inner loop adds to it.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return out;
}

// Looks at the rotation and scale part alone; callers test the offset in m[12] to m[14]
// themselves. The tolerance lets rounding in exported numbers pass as no change.
bool LinearIsIdentity(const Matrix& m) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (std::fabs(m[c * 4 + r] - (c == r ? 1.0 : 0.0)) > 1e-5) return false;
    return true;
}

// Both vectors have one entry per node of the file, at the node's own index.
struct NodeChain {
    std::vector<int> parent;    // -1: a root
    std::vector<Matrix> world;  // the parent chain's product, the node's own last
};

NodeChain Chains(const GltfFile& file) {
    const json& nodes = ArrayAt(file.doc, "nodes");
    NodeChain chain;
    // The file lists children rather than parents, so this turns the links round. Child indices
    // out of range are dropped, and a node listed by two parents keeps the later one.
    chain.parent.assign(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (const json& c : ArrayAt(nodes[i], "children"))
            if (c.is_number_integer() && c.get<int>() >= 0 && size_t(c.get<int>()) < nodes.size())
                chain.parent[c.get<int>()] = int(i);
    chain.world.resize(nodes.size());
    // Needs the finished parent table, since a parent may come after its child in the file.
    for (size_t i = 0; i < nodes.size(); ++i) {
        Matrix m = Local(nodes[i]);
        int up = chain.parent[i];
        // Multiplies each ancestor on the left, going up: a node at y = 2 under a parent at y = 1
        // gets m[13] = 3. No proper chain is longer than the number of nodes, so the depth count
        // cuts in only when the links form a cycle.
        for (size_t depth = 0; up >= 0 && depth < nodes.size(); ++depth, up = chain.parent[up])
            m = Multiply(Local(nodes[up]), m);
        chain.world[i] = m;
    }
    return chain;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Warnings
// ---------------------------------------------------------------------------------------
using Warnings = std::vector<Warning>;

// Rebuilds the library's log line and looks for it whole, so the wording here must follow the
// library's to the letter. The match goes by name, and images that share a name share the answer.
bool DecodeFailed(const LibraryLoad& load, const std::string& imageName) {
    const std::string line = "Korvex: Failed to decode embedded GLB texture '" +
                             (imageName.empty() ? std::string("unnamed") : imageName) + "'";
    return std::find(load.log.begin(), load.log.end(), line) != load.log.end();
}

// Node transforms: the game draws every mesh as modelled, about its own origin.
void TransformWarnings(const GltfFile& file, const std::vector<FilePrimitive>& prims,
                       const std::set<int>& quantized, Warnings* out) {
    const NodeChain chain = Chains(file);
    const json& nodes = ArrayAt(file.doc, "nodes");
    // A node appears once per primitive in prims but has one transform, so it is warned of once.
    std::set<int> seen;
    for (const FilePrimitive& p : prims) {
        // A quantized mesh's node scale and offset are its dequantisation, warned of as such.
        if (p.node < 0 || size_t(p.node) >= nodes.size() || quantized.count(p.node) || !seen.insert(p.node).second)
            continue;
        const Matrix& m = chain.world[p.node];
        // Decided by name, like the rest of the file's side, so this works even when the library
        // loaded no meshes.
        const bool flip = RuleFor(p.nodeName, p.meshName).kind == kFlip;
        // For other parts this is the origin too, so both distances below come out the same.
        const double hinge[3] = {0, flip ? kHingeLift : 0, 0};
        // A flipping part may sit at its hinge's place, or at the origin as modelled.
        const double off = std::min(std::hypot(m[12] - hinge[0], m[13] - hinge[1], m[14] - hinge[2]),
                                    std::hypot(m[12], m[13], m[14]));
        // A flipping part at 0, 0.56, 0 is 0 m from its hinge and passes. At 0, 0.3, 0 the nearer
        // place is the hinge, 0.26 m away, which is over the 0.01 m allowed, so it is reported.
        const bool moved = !LinearIsIdentity(m) || off > (flip ? kPlaceTolerance : 1e-5);
        if (!moved) continue;
        std::string by = "its node transform";
        // Looks upwards for the nearest ancestor with a transform of its own and names it, since
        // that is often where the user has to make the change. When there is none, the text names
        // the node itself.
        for (int up = chain.parent[p.node]; up >= 0; up = chain.parent[up])
            if (!LinearIsIdentity(Local(nodes[up])) || Local(nodes[up])[12] || Local(nodes[up])[13] || Local(nodes[up])[14]) {
                by = "its parent '" + Label(StringAt(nodes[up], "name")) + "'";
                if (!LinearIsIdentity(Local(nodes[p.node])) || off > 1e-5) by = "its node transform and " + by;
                break;
            }
        if (flip)
            out->push_back({Label(p.nodeName),
                            Fmt("%s turns, scales or moves this flipping part (its origin, the hinge, is at %.3f, %.3f, "
                                "%.3f): the game ignores node transforms and puts the hinge 0.56 m up the arm, at 0, "
                                "0.56, 0. %s, or in Blender apply Rotation & Scale only and put its origin on the hinge "
                                "at the arm's end",
                                by.c_str(), m[12], m[13], m[14], kFixFirst)});
        else
            out->push_back({Label(p.nodeName),
                            Fmt("%s moves its mesh (the editor shows it at %.3f, %.3f, %.3f%s): the game ignores node "
                                "transforms and draws the mesh as modelled. %s, or in Blender apply All Transforms "
                                "(Object > Apply) and clear the parent with Keep Transform",
                                by.c_str(), m[12], m[13], m[14], LinearIsIdentity(m) ? "" : ", turned or scaled",
                                kFixFirst)});
    }
}

// Attributes stored as integers where the game reads plain numbers, or compressed.
void DataWarnings(const GltfFile& file, const std::vector<FilePrimitive>& prims, std::set<int>* quantized,
                  Warnings* out) {
    const json& meshes = ArrayAt(file.doc, "meshes");
    const json& accessors = ArrayAt(file.doc, "accessors");
    // Nodes can share a mesh, so each primitive is looked at once. The key joins both numbers:
    // mesh 2, primitive 3 gives 2051, which keeps meshes of up to 1024 primitives apart.
    std::set<int> seen;
    for (const FilePrimitive& p : prims) {
        if (p.mesh < 0 || size_t(p.mesh) >= meshes.size() || !seen.insert(p.mesh * 1024 + p.index).second) continue;
        // p.index comes from WalkPrimitives' loop over this same array, so it is in range for the
        // same file.
        const json& prim = ArrayAt(meshes[p.mesh], "primitives")[p.index];
        if (prim.contains("extensions") && prim["extensions"].is_object())
            for (const char* ext : {"KHR_draco_mesh_compression", "EXT_meshopt_compression"})
                if (prim["extensions"].contains(ext))
                    out->push_back({Label(p.nodeName), Fmt("%s #%d is compressed (%s): the game cannot decode it; "
                                                           "export without compression (Blender: untick Compression) or %s",
                                                           Label(p.meshName).c_str(), p.index, ext, kFixHint)});
        // Yields a copy, not a reference into the document; binding it to a const reference keeps
        // it alive to the end of the loop body.
        const json& attributes = prim.contains("attributes") ? prim["attributes"] : json::object();
        for (const char* name : {"POSITION", "NORMAL"}) {
            const int a = IntAt(attributes, name);
            if (a < 0 || size_t(a) >= accessors.size()) continue;
            // glTF's 5126 is 32-bit float, and an accessor that gives no type is treated as float.
            // 5120 and 5121 are the signed and unsigned byte types.
            const int type = IntAt(accessors[a], "componentType", 5126);
            if (type == 5126) continue;
            // TransformWarnings skips the nodes in this set, and ModelWarnings drops its "far
            // larger" warning when the set is not empty. Both rely on this function having run
            // before them.
            quantized->insert(p.node);
            out->push_back({Label(p.nodeName),
                            Fmt("%s #%d has its %s quantized (%s integers, KHR_mesh_quantization): the game takes the "
                                "numbers as they stand, without the node scale and offset that turn them back into "
                                "metres, so the part is drawn far too large. Export without quantization "
                                "(gltf-transform: no quantize) or %s",
                                Label(p.meshName).c_str(), p.index, name,
                                type == 5120 || type == 5121 ? "8-bit" : "16-bit", kFixHint)});
        }
    }
}

// What each required extension costs: the game applies none of them.
void ExtensionWarnings(const GltfFile& file, Warnings* out) {
    static const std::map<std::string, std::string> kLost = {
        {"KHR_draco_mesh_compression", "the game refuses the whole model (\"Failed to parse GLB file! Result=4\"): "
                                       "export without compression (Blender: untick Compression) or run ./korvex fix"},
        {"EXT_meshopt_compression", "the game refuses the whole model (\"Failed to parse GLB file! Result=4\"): "
                                    "export without compression or run ./korvex fix"},
        {"KHR_mesh_quantization", "positions are read without their dequantisation: run ./korvex fix"},
        {"KHR_texture_transform", "texture offsets, rotations and scales are lost (the texture is drawn as its "
                                  "coordinates stand): remove the Mapping node in Blender, or bake it into the UVs"},
        {"EXT_texture_webp", "WebP images are not decoded: export textures as PNG or JPEG, or run ./korvex fix"},
        {"EXT_texture_avif", "AVIF images are not decoded: export textures as PNG or JPEG, or run ./korvex fix"},
        {"KHR_texture_basisu", "KTX2 images are not decoded: export textures as PNG or JPEG"},
        {"KHR_materials_emissive_strength", "the emissive strength is lost"},
        {"KHR_materials_unlit", "nothing: the game draws the device unlit anyway"},
    };
    // Reads the required list alone; an extension that is merely used gives no warning here.
    // Compressed primitives are still found by DataWarnings, which looks at the primitives
    // themselves.
    for (const json& e : ArrayAt(file.doc, "extensionsRequired")) {
        // get<std::string>() throws on any other JSON type.
        if (!e.is_string()) continue;
        const std::string name = e.get<std::string>();
        // An extension without an entry still gets a warning, with the general text.
        auto it = kLost.find(name);
        out->push_back({"", "the file requires " + name + "; " +
                                (it != kLost.end() ? it->second : "the game does not apply it, so its effect is lost")});
    }
}

// A kind decided only by Blender's duplicate suffix (a second "Bolt" becomes "Bolt.001").
void SuffixWarnings(const std::vector<FilePrimitive>& prims, Warnings* out) {
    // Keyed by node and mesh name together, so several primitives of one mesh give one warning.
    std::set<std::string> seen;
    static const char* const kKinds[] = {"a body part", "an arm part", "a flipping part"};
    for (const FilePrimitive& p : prims) {
        // Runs the naming rules twice, with and without the suffix, and compares. "Bolt.001"
        // counts as an arm part because of "001", while "Bolt" matches nothing and is a body part,
        // so the suffix alone makes it move.
        const PartRule full = RuleFor(p.nodeName, p.meshName);
        const PartRule bare = RuleFor(WithoutDuplicateSuffix(p.nodeName), WithoutDuplicateSuffix(p.meshName));
        // Only where the name without its suffix decides nothing ("korvex_net.004" is meant).
        if (full.kind == bare.kind || bare.kind != kBody || !seen.insert(p.nodeName + "/" + p.meshName).second) continue;
        // RuleFor's text starts with "node" or "mesh" for the side that matched; this depends on
        // that wording. It picks which of the two names the warning quotes and asks to rename.
        const bool byNode = WithoutDuplicateSuffix(p.nodeName) != p.nodeName && full.text.find("node") == 0;
        const std::string& name = byNode ? p.nodeName : p.meshName;
        out->push_back({Label(p.nodeName),
                        Fmt("%s '%s' is %s only because of the editor's duplicate suffix '%s' (without it, %s): "
                            "rename it in Blender (\"%s_2\"); to make it move on purpose, name it with \"net\" "
                            "(arm) or \"_004\" (flipping part)",
                            byNode ? "node" : "mesh", name.c_str(), kKinds[full.kind], name.substr(name.size() - 4).c_str(),
                            kKinds[bare.kind], WithoutDuplicateSuffix(name).c_str())});
    }
}

// A flipping part modelled where its hinge goes instead of about its own origin: the game
// lifts it 0.56 m more, so it floats above the arm's end.
void HingeWarnings(const LibraryLoad& load, Warnings* out) {
    for (const LibraryMesh& m : load.meshes) {
        // Without vertices the bounds say nothing about where the part sits.
        if (m.kind != kFlip || m.vertices == 0) continue;
        // The middle of the bounding box, not the average of the vertices, so dense detail on one
        // side does not shift it.
        const float c[3] = {0.5f * (m.restMin[0] + m.restMax[0]), 0.5f * (m.restMin[1] + m.restMax[1]),
                            0.5f * (m.restMin[2] + m.restMax[2])};
        // Height alone decides, with half the lift as the border between the two places. With a
        // lift of 0.56 m, a centre at 0.5 m is reported and one at 0.1 m is taken as modelled
        // about its own origin.
        if (c[1] < 0.5f * kHingeLift) continue;
        out->push_back({Label(m.node),
                        Fmt("this flipping part's geometry sits about %.2f, %.2f, %.2f, near the hinge's place, not "
                            "about its own origin: the game lifts it 0.56 m further, so it floats %.2f m above the "
                            "arm's end. In Blender put its origin on the hinge (Set Origin), move the part so "
                            "that origin is at 0, 0, 0 in its own coordinates, apply Rotation & Scale only",
                            c[0], c[1], c[2], kHingeLift)});
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] Kinds and primitives
// ---------------------------------------------------------------------------------------
PartRule RuleFor(const std::string& node, const std::string& mesh) {
    const GlbPartRule* rule = GlbPartRuleFor(node, mesh);
    // Body is the kind for whatever no rule claims, which is why SuffixWarnings can read it as
    // "the name decides nothing".
    if (!rule) return {kBody, "no name rule matched"};
    // The leading "node" or "mesh" is read back by SuffixWarnings, and PartRows shows the whole
    // text in the table.
    return {rule->kind, std::string(rule->onNode ? "node" : "mesh") + " name has \"" + rule->text + "\""};
}

// Walks the scene as the library does: the default scene's roots in order, or every
// parentless node; depth first, a node's primitives before its children's.
std::vector<FilePrimitive> WalkPrimitives(const GltfFile& file) {
    const json& nodes = ArrayAt(file.doc, "nodes");
    const json& meshes = ArrayAt(file.doc, "meshes");
    const json& materials = ArrayAt(file.doc, "materials");
    std::vector<int> roots;
    // A scene index that is missing or out of range leads to the parentless nodes instead.
    const int scene = IntAt(file.doc, "scene");
    if (scene >= 0 && size_t(scene) < ArrayAt(file.doc, "scenes").size()) {
        for (const json& n : ArrayAt(ArrayAt(file.doc, "scenes")[scene], "nodes"))
            if (n.is_number_integer()) roots.push_back(n.get<int>());
    } else {
        std::vector<bool> child(nodes.size());
        for (const json& n : nodes)
            for (const json& c : ArrayAt(n, "children"))
                if (c.is_number_integer() && c.get<int>() >= 0 && size_t(c.get<int>()) < nodes.size())
                    child[c.get<int>()] = true;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (!child[i]) roots.push_back(int(i));
    }
    std::vector<FilePrimitive> out;
    size_t visits = 0;
    // Reversed, because the stack is popped from its end: the first root has to lie on top. The
    // order matters, since ModelWarnings and PartRows pair the result with the library's meshes by
    // position.
    std::vector<int> stack(roots.rbegin(), roots.rend());
    // Counts every popped entry, bad indices included. The limit also ends the walk when children
    // form a cycle. A node reached by two paths is listed twice, once for each visit.
    while (!stack.empty() && visits++ < kMaxModelNodeVisits) {
        const int n = stack.back();
        stack.pop_back();
        if (n < 0 || size_t(n) >= nodes.size()) continue;
        const json& node = nodes[n];
        const int m = IntAt(node, "mesh");
        if (m >= 0 && size_t(m) < meshes.size()) {
            const json& prims = ArrayAt(meshes[m], "primitives");
            for (size_t p = 0; p < prims.size(); ++p) {
                FilePrimitive fp;
                fp.node = n, fp.mesh = m, fp.index = int(p);
                fp.nodeName = StringAt(node, "name");
                fp.meshName = StringAt(meshes[m], "name");
                const json& prim = prims[p];
                const json& attributes = prim.contains("attributes") ? prim["attributes"] : json::object();
                const int position = IntAt(attributes, "POSITION");
                fp.vertices = AccessorCount(file, position);
                const int indexAccessor = IntAt(prim, "indices");
                // Without indices the vertices are drawn in order, so there are as many indices as
                // vertices.
                fp.indices = indexAccessor >= 0 ? AccessorCount(file, indexAccessor) : fp.vertices;
                // Triangles are glTF's default when the primitive gives no mode.
                const int mode = IntAt(prim, "mode", 4);
                const int material = IntAt(prim, "material");
                if (material >= 0 && size_t(material) < materials.size()) {
                    const json& mat = materials[material];
                    const json pbr = mat.contains("pbrMetallicRoughness") ? mat["pbrMetallicRoughness"] : json();
                    // The base colour texture comes first and the emissive one is the fallback. An
                    // empty json() stands in for a missing object, so IntAt has something to look
                    // in.
                    fp.texture = IntAt(pbr.is_object() && pbr.contains("baseColorTexture") ? pbr["baseColorTexture"] : json(), "index");
                    if (fp.texture < 0 && mat.contains("emissiveTexture")) fp.texture = IntAt(mat["emissiveTexture"], "index");
                }
                // The first reason found is kept, and an empty leftOut means the library is
                // expected to draw the primitive. These tests must agree with the library's own:
                // one primitive judged differently makes the counts differ, and the per-mesh
                // checks are then skipped.
                if (mode != 4) {
                    fp.leftOut = Fmt("not triangles (mode %d: %s)", mode,
                                     mode == 0 ? "points" : mode <= 3 ? "lines" : mode == 5 ? "strip" : mode == 6 ? "fan" : "unknown");
                } else if (position < 0) {
                    fp.leftOut = "no POSITION";
                } else if (fp.vertices > kMaxPrimitiveElements || fp.indices > kMaxPrimitiveElements) {
                    fp.leftOut = Fmt("over %zu vertices or indices in one primitive", kMaxPrimitiveElements);
                } else if (indexAccessor >= 0) {
                    for (size_t j = 0; j < fp.indices; ++j) {
                        uint32_t v = 0;
                        if (!ReadIndex(file, indexAccessor, j, &v)) v = 0;  // reads as 0
                        // The mask does what 16-bit storage does: index 65537 becomes 1 and is in
                        // range for any mesh with two vertices. The message shows the number as
                        // the file has it, before the mask.
                        if ((v & 0xFFFF) >= fp.vertices) {
                            fp.leftOut = Fmt("an index past the vertices (index %zu is %u, %zu vertices)", j, v, fp.vertices);
                            break;
                        }
                    }
                }
                for (const char* name : {"POSITION", "NORMAL", "TEXCOORD_0", "COLOR_0"}) {
                    const int a = IntAt(attributes, name);
                    const uint8_t* bytes;
                    std::string why;
                    // Asking for the last element is enough to learn whether the data reaches that
                    // far. The tests below run left to right, so the accessor is looked up only
                    // for an index that is not negative and has a count. Accessors without a
                    // buffer view are passed over, as glTF defines their values as zeros.
                    const size_t count = AccessorCount(file, a);
                    if (a >= 0 && count && IntAt(ArrayAt(file.doc, "accessors")[a], "bufferView") >= 0 &&
                        !AccessorElement(file, a, count - 1, &bytes, &why))
                        fp.unreadable.push_back(std::string(name) + ": " + why);
                }
                // The same test for the indices. An unreadable stream does not leave the primitive
                // out; it is kept and ModelWarnings reports the reason.
                if (indexAccessor >= 0 && fp.indices) {
                    const uint8_t* bytes;
                    std::string why;
                    if (IntAt(ArrayAt(file.doc, "accessors")[indexAccessor], "bufferView") >= 0 &&
                        !AccessorElement(file, indexAccessor, fp.indices - 1, &bytes, &why))
                        fp.unreadable.push_back("indices: " + why);
                }
                out.push_back(fp);
            }
        }
        // Pushed after the node's own primitives are listed and in reverse, so the first child is
        // popped next and its whole subtree comes before the second child.
        const json& children = ArrayAt(node, "children");
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (it->is_number_integer()) stack.push_back(it->get<int>());
    }
    return out;
}

std::string TextureNote(const GltfFile& file, const FilePrimitive& prim, const LibraryMesh& mesh,
                        const LibraryLoad& load, bool* problem) {
    *problem = false;
    // A part without a texture is normal, so *problem stays false.
    if (prim.texture < 0) return "none";
    int source = -1;
    ImageInfo info;
    const bool hasImage = TextureImage(file, prim.texture, &source, &info);
    // The library's word decides: once it has a texture, nothing in the file's description counts
    // as a problem. The name is cut at 32 characters.
    if (mesh.textured)
        return Fmt("%dx%d '%.32s' from %s", mesh.textureWidth, mesh.textureHeight, mesh.textureName.c_str(),
                   info.label.c_str());
    *problem = true;
    if (!hasImage) {
        // Tells a texture index past the list from a texture that exists but leads to no image.
        // The index is not negative here, so the cast is sound.
        if (size_t(prim.texture) >= ArrayAt(file.doc, "textures").size()) return "not decoded: no such texture";
        return Fmt("not decoded: texture %d has no image", prim.texture);
    }
    const json& images = ArrayAt(file.doc, "images");
    // TextureImage returned true, so source is a valid index into images.
    const bool failed = DecodeFailed(load, StringAt(images[source], "name"));
    return "not decoded: " + ImageProblem(info, failed) + " (" + info.label + ")";
}

std::vector<Warning> ModelWarnings(const GltfFile& file, const std::string& fileError, const LibraryLoad& load) {
    Warnings out;
    // A file that could not be read still goes through the checks that need the library's side
    // alone; those on its structure are skipped further down.
    if (!fileError.empty()) out.push_back({"", "the file: " + fileError});
    for (const std::string& failure : load.ropeFailures)
        out.push_back({"", "the rope model " + load.rope + " did not load (" + failure + ")"});
    // Says this only when no failure was already listed and the model itself loaded, so one cause
    // does not give two warnings.
    if (load.loaded && load.ropeFailures.empty() && !load.ropeLoaded)
        out.push_back({"", "the rope model " + load.rope + " gave no meshes"});
    const std::vector<FilePrimitive> prims = fileError.empty() ? WalkPrimitives(file) : std::vector<FilePrimitive>();
    std::vector<const FilePrimitive*> kept;
    for (const FilePrimitive& p : prims)
        if (p.leftOut.empty()) kept.push_back(&p);
    // Equal counts are what allows pairing by position. Otherwise a warning could name the wrong
    // part, so the checks per mesh are dropped and the mismatch itself is reported.
    const bool matched = kept.size() == load.meshes.size();
    if (fileError.empty() && !matched)
        out.push_back({"", Fmt("the library kept %zu primitives where this tool expected %zu; rows below follow the library",
                               load.meshes.size(), kept.size())});
    size_t k = 0;
    for (const FilePrimitive& p : prims) {
        const std::string node = Label(p.nodeName);
        const std::string mesh = Label(p.meshName) + " #" + std::to_string(p.index);
        if (!p.leftOut.empty()) {
            out.push_back({node, mesh + " left out: " + p.leftOut});
            continue;
        }
        if (!matched) continue;
        // k moves on for kept primitives alone. With A kept, B left out and C kept, C belongs to
        // load.meshes[1].
        const LibraryMesh& m = load.meshes[k++];
        bool problem = false;
        const std::string texture = TextureNote(file, p, m, load, &problem);
        if (problem) out.push_back({node, "texture " + std::to_string(p.texture) + " " + texture});
        // Of 70000 vertices, the last 4464 cannot be reached by an index.
        if (m.vertices > kIndexWrap)
            out.push_back({node, Fmt("%s has %zu vertices: indices are 16 bits, so vertices past %zu are never drawn (split it)",
                                     mesh.c_str(), m.vertices, kIndexWrap)});
        for (const std::string& u : p.unreadable)
            out.push_back({node, mesh + " data that cannot be read (" + u + "): those values read as defaults"});
    }
    bool anyArm = false;
    for (const LibraryMesh& m : load.meshes) anyArm |= m.kind == kArm || m.kind == kFlip;
    // An empty model also has no arm part, so the two cases exclude each other and the more basic
    // one is reported.
    if (load.meshes.empty())
        out.push_back({"", "no meshes at all: nothing is drawn (the game reads the file again only once it changes)"});
    else if (!anyArm)
        out.push_back({"", "no arm part: nothing will move (name the arm's node with \"net\" or \"001\", the flipping part's with \"004\")"});
    std::set<int> quantized;  // nodes whose mesh is quantized
    if (fileError.empty()) {
        ExtensionWarnings(file, &out);
        // Must run before TransformWarnings and before the size check below, which both read the
        // set it fills.
        DataWarnings(file, prims, &quantized, &out);
        TransformWarnings(file, prims, quantized, &out);
        SuffixWarnings(prims, &out);
    }
    // Needs the library's meshes and not the file's structure, so it stands outside the block
    // above.
    HingeWarnings(load, &out);
    if (load.across > kLargestBumper && quantized.empty())  // quantized: said above
        out.push_back({"", Fmt("the model is %.1f m across, far larger than a bumper: likely the wrong units (the library takes metres)", load.across)});
    // A negative size gives no warning, while 0 does. Quantized parts are not excused here,
    // because quantization makes a part too large, not too small.
    if (load.across >= 0 && load.across < kSmallestBumper)
        out.push_back({"", Fmt("the model is %.3f m across, far smaller than a bumper: likely the wrong units (the library takes metres)", load.across)});
    return out;
}

// ---------------------------------------------------------------------------------------
// The parts table
// ---------------------------------------------------------------------------------------
const char* PartKindName(int32_t kind) {
    // Unlike kKinds, this takes any number: an unknown kind reads "?".
    return kind == 1 ? "arm" : kind == 2 ? "flipping part" : kind == 0 ? "body" : "?";
}

// first points to the colour inside the first vertex, and stride is the size of a whole vertex, so
// each step lands on the next vertex's colour. first may be null when count is 0, which is why
// that is tested before anything is read.
std::string ColourNote(const uint8_t* first, size_t count, size_t stride) {
    if (!count) return "-";
    // Stops at the first vertex whose four colour bytes differ from the first one's. If none does,
    // the one colour is written as numbers, such as "255,255,255,255".
    for (size_t i = 1; i < count; ++i)
        if (memcmp(first + i * stride, first, 4)) return "vertex colours";
    return Fmt("%d,%d,%d,%d", first[0], first[1], first[2], first[3]);
}

std::vector<PartRow> PartRows(const GltfFile& file, const LibraryLoad& load) {
    const std::vector<FilePrimitive> prims = WalkPrimitives(file);
    size_t keptCount = 0;
    for (const FilePrimitive& p : prims) keptCount += p.leftOut.empty();
    // The same pairing rule as in ModelWarnings: the two must agree, or the table and the warnings
    // would speak of different parts.
    const bool matched = keptCount == load.meshes.size();
    std::vector<PartRow> rows;
    size_t k = 0;
    for (const FilePrimitive& p : prims) {
        PartRow row;
        row.mesh = (p.meshName.empty() ? "(unnamed)" : p.meshName) + " #" + std::to_string(p.index);
        row.node = p.nodeName.empty() ? "(unnamed)" : p.nodeName;
        if (!p.leftOut.empty()) {
            row.kind = "-";
            row.leftOut = p.leftOut;
            rows.push_back(row);
            continue;
        }
        if (!matched) continue;
        const LibraryMesh& m = load.meshes[k++];
        // The library's node name is preferred, as it is the one behind m.kind; the file's name
        // fills in when it is empty.
        const PartRule rule = RuleFor(m.node.empty() ? p.nodeName : m.node, p.meshName);
        row.kind = PartKindName(m.kind);
        row.rule = rule.text;
        // The kind shown is the library's, while the rule is worked out here from the names. When
        // they disagree the row shows both.
        if (rule.kind != m.kind) row.rule += Fmt(" (the library says %s)", PartKindName(m.kind));
        row.vertices = m.vertices, row.indices = m.indices;
        row.colour = m.colour;
        bool problem = false;
        row.texture = TextureNote(file, p, m, load, &problem);
        rows.push_back(row);
    }
    // Left-out rows from the file are already in the table; the library's meshes follow with "?"
    // for the mesh, as it is not known which primitive each came from.
    if (!matched)
        for (const LibraryMesh& m : load.meshes) {
            PartRow row;
            row.node = m.node.empty() ? "?" : m.node;
            row.mesh = "?";
            row.kind = PartKindName(m.kind);
            rows.push_back(row);
        }
    return rows;
}

// The result is cut at 1023 characters, so long texts lose their end. Arguments pass through
// "...", so a std::string needs .c_str() and a size_t needs %zu.
std::string Fmt(const char* f, ...) {
    char text[1024];
    va_list args;
    va_start(args, f);
    vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}

LibraryMesh LibraryMeshOf(const GlbMesh& m) {
    LibraryMesh lm;
    // A mesh without a node gets an empty name, which Label and PartRows know how to show.
    lm.node = m.node ? m.node->name : "";
    lm.kind = m.kind;
    lm.vertices = m.vertices.size();
    lm.indices = m.indices.size();
    // The null pointer goes with a count of 0, which ColourNote answers with "-" before reading.
    lm.colour = ColourNote(m.vertices.empty() ? nullptr : m.vertices[0].color, m.vertices.size(),
                           sizeof(RxObjSpace3DVertex));
    // Starts inside out, so the first vertex replaces both ends on each axis.
    for (int a = 0; a < 3; ++a) lm.restMin[a] = 1e30f, lm.restMax[a] = -1e30f;
    for (const GlbRestVertex& v : m.restVertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) lm.restMin[a] = std::min(lm.restMin[a], p[a]), lm.restMax[a] = std::max(lm.restMax[a], p[a]);
    }
    // Without rest vertices the bounds would stay inside out at 1e30 and -1e30; zeros make them an
    // empty box at the origin.
    if (m.restVertices.empty())
        for (int a = 0; a < 3; ++a) lm.restMin[a] = lm.restMax[a] = 0;
    return lm;
}

std::string LineResultMeaning(const std::string& line) {
    // The last "Result=" counts, in case the line quotes another before it.
    const size_t at = line.rfind("Result=");
    if (at == std::string::npos) return "";
    const std::string number = line.substr(at + 7);
    // The number has to run to the end of the line: "Result=4" is looked up, while "Result=4)" or
    // "Result=-1" gives an empty string.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return "";
    const char* meaning = GltfResultMeaning(atoi(number.c_str()));
    // A code without a known meaning comes back as null, which a std::string must not be built
    // from.
    return meaning ? meaning : "";
}

}  // namespace inspect
