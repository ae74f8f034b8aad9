// Inspect: a model maker's look at a device model, loaded by the real library in our host
// exactly as the game loads it (korvex_inspect FILE.glb [--rope ROPE.glb] [--out DIR]).
//
// [SECTION] Arguments and the file's own structure (gltf_file.h)
// [SECTION] The load: file where the game looks -> Start -> InitGame -> the library's log
//           (the rope model's own lines apart: the game reads and logs it, never draws it)
// [SECTION] Parts: the library's meshes (g_BumperMeshes) beside the file's primitives
// [SECTION] Pictures: poses x cameras, the rope scene, the contact sheet
// [SECTION] The Khronos validator (Node.js, offline)
//
//   Inspect -> ReadGltfFile -> Load -> PartsTable + warnings -> Pose(0, 0.5, 1) -> pictures
//        -> extent -> RopeScene -> contact sheet -> RunValidator
// Exit: 0 loaded, 1 the library did not load the file, 2 bad arguments or unreadable file.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <tiny_gltf.h>  // the node records the library's meshes point to

#include "assets/default_assets.h"  // the default rope, when none is given
#include "assets/glb_mesh.h"        // the library's mesh list and part kinds
#include "assets/gltf_reader.h"     // buffer file names as the library decodes them
#include "assets/gltf_result.h"     // what a failure line's code means
#include "assets/limits.h"          // the library's per-model and per-primitive limits
#include "inspect/gltf_file.h"
#include "inspect/inspect.h"
#include "picture/raster.h"
#include "world/host.h"

namespace {

// "  (invalid glTF: ...)" after a failure line's "Result=4", else "".
std::string ResultMeaning(const std::string& line) {
    const size_t at = line.rfind("Result=");
    if (at == std::string::npos) return "";
    const std::string number = line.substr(at + 7);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return "";
    const char* meaning = GltfResultMeaning(atoi(number.c_str()));
    return meaning ? std::string("  (") + meaning + ")" : "";
}

using inspect::ArrayAt;
using inspect::IntAt;
using inspect::StringAt;
using nlohmann::json;

constexpr const char* kModelFolder = "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/";
constexpr int kPictureW = 480, kPictureH = 360;
constexpr size_t kIndexWrap = 65536;           // indices are 16 bits
constexpr float kLargestBumper = 5.0f;         // metres across: past this, likely centimetres
constexpr float kSmallestBumper = 0.05f;       // under this, likely kilometres or inches off
constexpr size_t kRopeVertices = 189;          // the library's rope: one batch of this shape
constexpr size_t kRopeIndices = 960;
constexpr float kRopeFrame = 2.6f;             // metres around the rope's middle in its pictures
const picture::Rgba kSky{176, 196, 216, 255};
const picture::Rgba kPoliceCar{52, 70, 120, 255};
const picture::Rgba kOtherCar{140, 70, 56, 255};


std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...) {
    char text[512];
    va_list args;
    va_start(args, f);
    vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}

bool ReadBytes(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Parts: the library's meshes beside the file's primitives
// ---------------------------------------------------------------------------------------
const char* KindName(int32_t kind) {
    return kind == Arm ? "arm" : kind == ArmFlip ? "flipping part" : kind == Static ? "body" : "?";
}

// The naming rule that gives a part its kind, from the node and mesh names.
struct Rule {
    int32_t kind;
    std::string text;
};
Rule RuleFor(const std::string& node, const std::string& mesh) {
    if (!node.empty()) {
        if (node.find("004") != std::string::npos) return {ArmFlip, "node name has \"004\""};
        if (node.find("001") != std::string::npos) return {Arm, "node name has \"001\""};
        if (node.find("net") != std::string::npos) return {Arm, "node name has \"net\""};
    }
    if (mesh.find("003") != std::string::npos) return {ArmFlip, "mesh name has \"003\""};
    if (mesh.find("004") != std::string::npos) return {ArmFlip, "mesh name has \"004\""};
    if (mesh.find("net") != std::string::npos) return {Arm, "mesh name has \"net\""};
    return {Static, "no name rule matched"};
}

// One primitive of the file, in the order the library walks them.
struct FilePrimitive {
    int node = -1, mesh = -1, index = 0;
    std::string nodeName, meshName;
    size_t vertices = 0, indices = 0;
    std::string leftOut;  // why the library leaves it out ("" when kept)
    std::vector<std::string> unreadable;  // attributes whose data cannot be read
    int texture = -1;     // glTF texture of its material
};

// Walks the scene as the library does: the default scene's roots in order, or every
// parentless node; depth first, a node's primitives before its children's.
std::vector<FilePrimitive> WalkPrimitives(const inspect::GltfFile& file) {
    const json& nodes = ArrayAt(file.doc, "nodes");
    const json& meshes = ArrayAt(file.doc, "meshes");
    const json& materials = ArrayAt(file.doc, "materials");
    std::vector<int> roots;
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
    std::vector<int> stack(roots.rbegin(), roots.rend());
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
                fp.vertices = inspect::AccessorCount(file, position);
                const int indexAccessor = IntAt(prim, "indices");
                fp.indices = indexAccessor >= 0 ? inspect::AccessorCount(file, indexAccessor) : fp.vertices;
                const int mode = IntAt(prim, "mode", 4);
                const int material = IntAt(prim, "material");
                if (material >= 0 && size_t(material) < materials.size()) {
                    const json& mat = materials[material];
                    const json pbr = mat.contains("pbrMetallicRoughness") ? mat["pbrMetallicRoughness"] : json();
                    fp.texture = IntAt(pbr.is_object() && pbr.contains("baseColorTexture") ? pbr["baseColorTexture"] : json(), "index");
                    if (fp.texture < 0 && mat.contains("emissiveTexture")) fp.texture = IntAt(mat["emissiveTexture"], "index");
                }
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
                        if (!inspect::ReadIndex(file, indexAccessor, j, &v)) v = 0;  // reads as 0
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
                    const size_t count = inspect::AccessorCount(file, a);
                    if (a >= 0 && count && IntAt(ArrayAt(file.doc, "accessors")[a], "bufferView") >= 0 &&
                        !inspect::AccessorElement(file, a, count - 1, &bytes, &why))
                        fp.unreadable.push_back(std::string(name) + ": " + why);
                }
                if (indexAccessor >= 0 && fp.indices) {
                    const uint8_t* bytes;
                    std::string why;
                    if (IntAt(ArrayAt(file.doc, "accessors")[indexAccessor], "bufferView") >= 0 &&
                        !inspect::AccessorElement(file, indexAccessor, fp.indices - 1, &bytes, &why))
                        fp.unreadable.push_back("indices: " + why);
                }
                out.push_back(fp);
            }
        }
        const json& children = ArrayAt(node, "children");
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (it->is_number_integer()) stack.push_back(it->get<int>());
    }
    return out;
}

// Where a glTF texture's image comes from, and its format by its first bytes.
std::string ImageSource(const inspect::GltfFile& file, int texture, bool* byUri, std::string* format) {
    *byUri = false;
    *format = "?";
    const json& textures = ArrayAt(file.doc, "textures");
    if (texture < 0 || size_t(texture) >= textures.size()) return "no such texture";
    const int source = IntAt(textures[texture], "source");
    const json& images = ArrayAt(file.doc, "images");
    if (source < 0 || size_t(source) >= images.size()) return Fmt("texture %d has no image", texture);
    const json& image = images[source];
    const std::string name = StringAt(image, "name");
    const std::string label = Fmt("image %d%s", source, name.empty() ? "" : (" '" + name + "'").c_str());
    const std::string uri = StringAt(image, "uri");
    if (!uri.empty()) {
        *byUri = true;
        return label + ", by URI";
    }
    const int view = IntAt(image, "bufferView");
    const json& views = ArrayAt(file.doc, "bufferViews");
    if (view >= 0 && size_t(view) < views.size()) {
        const int buffer = IntAt(views[view], "buffer");
        const size_t offset = size_t(std::max(0, IntAt(views[view], "byteOffset", 0)));
        if (buffer >= 0 && size_t(buffer) < file.buffers.size() && offset + 4 <= file.buffers[buffer].size()) {
            const std::string head = file.buffers[buffer].substr(offset, 4);
            *format = head.compare(1, 3, "PNG") == 0 ? "PNG" : uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xD8 ? "JPEG"
                   : head.compare(0, 2, "BM") == 0 ? "BMP" : "not PNG or JPEG data";
        }
    }
    return label + ", " + *format + " in buffer view " + std::to_string(view);
}

struct Warning {
    std::string node, text;
};

// ---------------------------------------------------------------------------------------
// [SECTION] The load and the scenes
// ---------------------------------------------------------------------------------------
struct Session {
    host::Host host;
    host::Game& g = host.game;
    host::Vehicle* police = nullptr;
    size_t firstLoadLine = 0;
};

// Poses the device as the library's own frame update does: the arm moves from just short
// of `progress` onto it in one frame (the deploy speed set so that the step lands there).
void Pose(Session& s, float progress) {
    int32_t& state = s.host.Korvex<int32_t>("m_State");
    float& p = s.host.Korvex<float>("m_fDeployProgress");
    float& speed = s.host.Korvex<float>("m_fDeploySpeed");
    const float saved = speed;
    state = progress > 0 ? 1 : 0;  // ACTIVE lowers, STOWED folds
    if (progress >= 1.0f) p = 0.999f, speed = 1000.0f;
    else if (progress <= 0.0f) p = 0.001f, speed = 1000.0f;
    else p = progress, speed = 0.0f;  // held: the arm re-posed where it is
    s.g.ClearDrawRecords();
    s.g.Frame();
    speed = saved;
}

// The device's drawn vertices in the model's frame (x right, y forward, z up).
struct Extent {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    void Add(const host::Vec3& p) {
        const float v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
        any = true;
    }
    float Across() const { return any ? std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) : 0; }
    std::string Text() const {
        if (!any) return "nothing drawn";
        return Fmt("right %.3f .. %.3f, forward %.3f .. %.3f, up %.3f .. %.3f m", lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    }
};
bool IsRope(const host::Im3DBatch& b) { return b.vertices.size() == kRopeVertices && b.indices.size() == kRopeIndices; }

Extent DeviceExtent(const host::Game& g, bool world) {
    Extent e;
    for (const host::Im3DBatch& b : g.batches) {
        if (!b.rendered || IsRope(b)) continue;
        for (uint16_t i : b.indices) {
            if (i >= b.vertices.size()) continue;
            const host::Vec3 p = b.vertices[i].pos;
            if (!world) {
                e.Add(p);
                continue;
            }
            const host::RwMatrix& m = b.matrix;
            e.Add({m.pos.x + m.right.x * p.x + m.up.x * p.y + m.at.x * p.z,
                   m.pos.y + m.right.y * p.x + m.up.y * p.y + m.at.y * p.z,
                   m.pos.z + m.right.z * p.x + m.up.z * p.y + m.at.z * p.z});
        }
    }
    return e;
}

struct View {
    const char* name;
    host::Vec3 direction;  // from the target toward the eye
};
// The side view looks a little from ahead, so a part flush with the nose is not hidden
// behind the car's flank.
const View kViews[] = {{"side", {-1.0f, 0.3f, 0.12f}}, {"front", {0.0f, 1.0f, 0.18f}},
                       {"three-quarter", {0.62f, 0.62f, 0.78f}}};

picture::Camera Frame(host::Vec3 centre, float radius, host::Vec3 direction) {
    picture::Camera c;
    const float n = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    const float distance = radius / std::tan(0.5f * c.fovYDegrees * 3.14159265f / 180.0f) * 1.15f;
    c.target = centre;
    c.eye = {centre.x + direction.x / n * distance, centre.y + direction.y / n * distance,
             centre.z + direction.z / n * distance};
    return c;
}

struct Picture {
    std::string file;
    picture::Canvas canvas;
    std::string label;  // on the contact sheet
};

bool MakeDir(const std::string& dir) {
    std::string part;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!part.empty()) mkdir(part.c_str(), 0755);
        }
        if (i < dir.size()) part.push_back(dir[i]);
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------------------------------
// [SECTION] The Khronos validator
// ---------------------------------------------------------------------------------------
void RunValidator(const std::string& model, FILE* out) {
    const char* env = getenv("KORVEX_TOOLS");
    const std::string tools = env ? env : KORVEX_TOOLS_DIR;
    const std::string script = tools + "/validate_gltf.js";
    struct stat st;
    if (system("command -v node >/dev/null 2>&1") != 0 || stat(script.c_str(), &st) != 0 ||
        stat((tools + "/node_modules/gltf-validator").c_str(), &st) != 0) {
        fprintf(out, "\n--- Khronos glTF validator: not run (needs Node.js and tools/node_modules; ./korvex test installs them)\n");
        return;
    }
    fprintf(out, "\n--- Khronos glTF validator\n");
    std::string quoted = "'";
    for (char c : model) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    FILE* p = popen(("node '" + script + "' " + quoted + " 2>&1").c_str(), "r");
    if (!p) return;
    char line[2048];
    const std::string prefix = model + ": ";
    while (fgets(line, sizeof line, p)) {
        std::string text = line;
        if (text.compare(0, prefix.size(), prefix) == 0) text = text.substr(prefix.size());
        fprintf(out, "  %s", text.c_str());
    }
    pclose(p);
}

}  // namespace

namespace inspect {

bool ParseArguments(int argc, const char* const* argv, Options* opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--rope" || a == "--out") && i + 1 < argc) (a == "--rope" ? opt->rope : opt->out) = argv[++i];
        else if (a == "--no-validator") opt->validator = false;
        else if (a == "--no-pictures") opt->pictures = false;
        else if (a.size() && a[0] != '-' && opt->model.empty()) opt->model = a;
        else return false;
    }
    return !opt->model.empty();
}

int Inspect(const Options& opt, FILE* out) {
    // ------------------------------------------------------------------------------------
    // [SECTION] Arguments and the file's own structure
    // ------------------------------------------------------------------------------------
    std::string bytes, ropeBytes = assets::RopeGlb();
    if (!ReadBytes(opt.model, &bytes)) {
        fprintf(stderr, "inspect: cannot read %s\n", opt.model.c_str());
        return 2;
    }
    if (!opt.rope.empty() && !ReadBytes(opt.rope, &ropeBytes)) {
        fprintf(stderr, "inspect: cannot read %s\n", opt.rope.c_str());
        return 2;
    }
    inspect::GltfFile file;
    std::string fileError;
    const bool fileRead = inspect::ReadGltfFile(opt.model, &file, &fileError);

    // ------------------------------------------------------------------------------------
    // [SECTION] The load
    // ------------------------------------------------------------------------------------
    Session s;
    s.host.PutStorageFile(std::string(kModelFolder) + assets::kDeviceFile, bytes);
    s.host.PutStorageFile(std::string(kModelFolder) + assets::kRopeFile, ropeBytes);
    // Buffer files named by a JSON model travel with it.
    if (fileRead)
        for (const json& b : ArrayAt(file.doc, "buffers")) {
            const std::string uri = StringAt(b, "uri");
            const std::string name = GltfPercentDecode(uri);  // as the reader will open it
            std::string data;
            const size_t slash = opt.model.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : opt.model.substr(0, slash);
            if (!name.empty() && uri.compare(0, 5, "data:") && name.find("..") == std::string::npos &&
                name[0] != '/' && ReadBytes(folder + "/" + name, &data))
                s.host.PutStorageFile(std::string(kModelFolder) + name, data);
        }
    host::VehicleSpec spec;
    spec.model = 596;
    s.g.SetGroundFlat(spec.col.bboxMin.z);  // the wheels on the ground
    s.host.Start();
    s.police = s.g.AddVehicle(spec);
    s.g.SeatPlayer(s.police);
    s.firstLoadLine = log_host::Lines().size();
    s.g.InitGame();

    fprintf(out, "=== %s%s\n", opt.model.c_str(), opt.rope.empty() ? " (rope: the project's default rope.glb)" : "");
    fprintf(out, "\n--- the library's log of the load\n");
    for (size_t i = s.firstLoadLine; i < log_host::Lines().size(); ++i)
        fprintf(out, "  %s%s\n", log_host::Format(log_host::Lines()[i]).c_str(),
                ResultMeaning(log_host::Lines()[i].text).c_str());

    // The rope model: read after the device model, reported, never drawn.
    const std::string ropeName = opt.rope.empty() ? "the default rope.glb" : opt.rope;
    std::vector<std::string> ropeFailures;
    fprintf(out, "\n--- the rope model (%s): the library's lines\n", ropeName.c_str());
    for (size_t i = s.firstLoadLine; i < log_host::Lines().size(); ++i) {
        const log_host::Line& line = log_host::Lines()[i];
        if (line.text.find("rope") == std::string::npos) continue;
        fprintf(out, "  %s\n", log_host::Format(line).c_str());
        if (line.prio == 6) ropeFailures.push_back(line.text);
    }
    fprintf(out, "  The rope in the game and in these pictures is the mod's own, with its own texture: it does\n"
                 "  not come from the rope file, whatever it holds. The file is only read and logged.\n");

    const bool loaded = s.host.Korvex<bool>("m_bModelLoaded");
    const auto& meshes = *static_cast<const std::vector<GlbMesh>*>(s.host.Symbol("g_BumperMeshes"));
    std::vector<Warning> warnings;
    if (!fileRead) warnings.push_back({"", "the file: " + fileError});
    for (const std::string& failure : ropeFailures)
        warnings.push_back({"", "the rope model " + ropeName + " did not load (" + failure + ")"});
    if (loaded && ropeFailures.empty() && !s.host.Var<bool>("g_bRopeLoaded"))
        warnings.push_back({"", "the rope model " + ropeName + " gave no meshes"});

    // ------------------------------------------------------------------------------------
    // [SECTION] Parts
    // ------------------------------------------------------------------------------------
    std::vector<FilePrimitive> prims = fileRead ? WalkPrimitives(file) : std::vector<FilePrimitive>();
    std::vector<const FilePrimitive*> kept;
    for (const FilePrimitive& p : prims)
        if (p.leftOut.empty()) kept.push_back(&p);
    const bool matched = kept.size() == meshes.size();
    if (fileRead && !matched)
        warnings.push_back({"", Fmt("the library kept %zu primitives where this tool expected %zu; rows below follow the library", meshes.size(), kept.size())});

    std::map<std::string, bool> decodeFailed;  // image names the library could not decode
    for (size_t i = s.firstLoadLine; i < log_host::Lines().size(); ++i) {
        const std::string& t = log_host::Lines()[i].text;
        const std::string head = "Korvex: Failed to decode embedded GLB texture '";
        if (t.compare(0, head.size(), head) == 0) decodeFailed[t.substr(head.size(), t.size() - head.size() - 1)] = true;
    }

    fprintf(out, "\n--- parts (%zu meshes drawn)\n", meshes.size());
    fprintf(out, "  %-18s %-16s %-14s %-24s %8s %8s  %-16s %s\n", "node", "mesh #prim", "kind", "rule", "vertices",
           "indices", "colour", "texture");
    bool anyArm = false;
    size_t k = 0;
    for (const FilePrimitive& p : prims) {
        const std::string meshLabel = (p.meshName.empty() ? "(unnamed)" : p.meshName) + " #" + std::to_string(p.index);
        const std::string nodeLabel = p.nodeName.empty() ? "(unnamed)" : p.nodeName;
        if (!p.leftOut.empty() || !matched) {
            if (!p.leftOut.empty()) {
                fprintf(out, "  %-18s %-16s %-14s left out: %s\n", nodeLabel.c_str(), meshLabel.c_str(), "-", p.leftOut.c_str());
                warnings.push_back({nodeLabel, meshLabel + " left out: " + p.leftOut});
            }
            continue;
        }
        const GlbMesh& m = meshes[k++];
        const Rule rule = RuleFor(m.node ? m.node->name : p.nodeName, p.meshName);
        std::string ruleText = rule.text;
        if (rule.kind != m.kind) ruleText += Fmt(" (the library says %s)", KindName(m.kind));
        anyArm |= m.kind == Arm || m.kind == ArmFlip;
        std::string colour = "-";
        if (!m.vertices.empty()) {
            const uint8_t* c0 = m.vertices[0].color;
            bool same = true;
            for (const auto& v : m.vertices) same &= !memcmp(v.color, c0, 4);
            colour = same ? Fmt("%d,%d,%d,%d", c0[0], c0[1], c0[2], c0[3]) : "vertex colours";
        }
        std::string texture = "none";
        bool byUri = false;
        if (p.texture >= 0) {
            std::string format;
            const std::string source = ImageSource(file, p.texture, &byUri, &format);
            if (m.texture) {
                const auto* t = reinterpret_cast<const host::Texture*>(m.texture);
                const host::RasterInfo* r = s.g.Raster(t->raster);
                texture = Fmt("%dx%d '%.32s' from %s", r ? r->width : 0, r ? r->height : 0, t->name, source.c_str());
            } else {
                std::string why = byUri ? "images given by URI are not decoded; embed it in the file"
                                        : "not decoded";
                const json& images = ArrayAt(file.doc, "images");
                const int src = IntAt(ArrayAt(file.doc, "textures").size() > size_t(p.texture) ? ArrayAt(file.doc, "textures")[p.texture] : json(), "source");
                const std::string name = src >= 0 && size_t(src) < images.size() ? StringAt(images[src], "name") : "";
                if (!byUri && decodeFailed.count(name.empty() ? "unnamed" : name))
                    why = "the decoder refused it (" + format + ")";
                if (source.find("has no image") != std::string::npos) why = source;
                texture = "not decoded: " + why;
                warnings.push_back({nodeLabel, "texture " + std::to_string(p.texture) + " (" + source + ") " + texture});
            }
        }
        fprintf(out, "  %-18s %-16s %-14s %-24s %8zu %8zu  %-16s %s\n", nodeLabel.c_str(), meshLabel.c_str(), KindName(m.kind),
               ruleText.c_str(), m.vertices.size(), m.indices.size(), colour.c_str(), texture.c_str());
        if (m.vertices.size() > kIndexWrap)
            warnings.push_back({nodeLabel, Fmt("%s has %zu vertices: indices are 16 bits, so vertices past %zu are never drawn (split it)",
                                               meshLabel.c_str(), m.vertices.size(), kIndexWrap)});
        for (const std::string& u : p.unreadable)
            warnings.push_back({nodeLabel, meshLabel + " data that cannot be read (" + u + "): those values read as defaults"});
    }
    if (!matched)  // the library's rows alone
        for (const GlbMesh& m : meshes) {
            fprintf(out, "  %-18s %-16s %-14s\n", m.node ? m.node->name.c_str() : "?", "?", KindName(m.kind));
            anyArm |= m.kind != Static;
        }
    if (meshes.empty()) warnings.push_back({"", "no meshes at all: nothing is drawn (the game reads the file again only once it changes)"});
    else if (!anyArm) warnings.push_back({"", "no arm part: nothing will move (name the arm's node with \"net\" or \"001\", the flipping part's with \"004\")"});

    // ------------------------------------------------------------------------------------
    // [SECTION] Pictures
    // ------------------------------------------------------------------------------------
    std::vector<Picture> pictures;
    Extent stowed, lowered;
    if (loaded && !meshes.empty()) {
        // Frame every pose alike: the union of the device in all poses, and the car's nose.
        struct PoseShot {
            const char* name;
            float progress;
        } poses[] = {{"stowed", 0.0f}, {"half", 0.5f}, {"lowered", 1.0f}};
        Extent frameBox;
        for (const PoseShot& pose : poses) {
            Pose(s, pose.progress);
            const Extent w = DeviceExtent(s.g, true);
            for (int i = 0; i < 2; ++i)
                if (w.any) frameBox.Add({i ? w.hi[0] : w.lo[0], i ? w.hi[1] : w.lo[1], i ? w.hi[2] : w.lo[2]});
            if (pose.progress == 0.0f) stowed = DeviceExtent(s.g, false);
            if (pose.progress == 1.0f) lowered = DeviceExtent(s.g, false);
        }
        const host::Vec3 nose = s.g.Position(s.police);
        frameBox.Add({nose.x - 1.0f, nose.y + 1.2f, nose.z - 0.8f});
        frameBox.Add({nose.x + 1.0f, nose.y + 2.5f, nose.z + 0.8f});
        const host::Vec3 centre{0.5f * (frameBox.lo[0] + frameBox.hi[0]), 0.5f * (frameBox.lo[1] + frameBox.hi[1]),
                                0.5f * (frameBox.lo[2] + frameBox.hi[2])};
        const float radius = 0.5f * std::sqrt((frameBox.hi[0] - frameBox.lo[0]) * (frameBox.hi[0] - frameBox.lo[0]) +
                                              (frameBox.hi[1] - frameBox.lo[1]) * (frameBox.hi[1] - frameBox.lo[1]) +
                                              (frameBox.hi[2] - frameBox.lo[2]) * (frameBox.hi[2] - frameBox.lo[2]));
        for (const PoseShot& pose : poses) {
            if (!opt.pictures) break;
            Pose(s, pose.progress);
            for (const View& view : kViews) {
                Picture pic{Fmt("device_%s_%s.png", pose.name, view.name), picture::Canvas(kPictureW, kPictureH, kSky),
                            Fmt("%s - %s", pose.name, view.name)};
                picture::DrawScene(pic.canvas, Frame(centre, radius, view.direction), s.g, {{s.police, kPoliceCar}}, centre);
                pictures.push_back(std::move(pic));
            }
        }
        Pose(s, 0.0f);

        // The rope: a second car's rear wheel at the lowered arm, snared by the library's
        // own search; then moved 2.4 m on, the rope still under its 4 m rest length, so it
        // sags.
        host::VehicleSpec car;
        car.model = 445;
        car.pos = {0.3f, nose.y + spec.col.bboxMax.y + 0.12f - car.col.bboxMin.y, nose.z};
        host::Vehicle* suspect = opt.pictures ? s.g.AddVehicle(car) : nullptr;
        if (suspect) Pose(s, 1.0f);
        const bool snared = suspect && s.host.Korvex<int32_t>("m_State") == 2;
        if (snared) {
            s.g.SetPosition(suspect, {0.3f, car.pos.y + 2.4f, car.pos.z});
            s.g.ClearDrawRecords();
            s.g.Frame();
            // Framed on the rope: the middle of its one batch (built in world space).
            host::Vec3 mid{0, nose.y + 4.0f, nose.z - 0.4f};
            for (const host::Im3DBatch& b : s.g.batches)
                if (b.rendered && IsRope(b)) {
                    const host::Vec3 a = b.vertices.front().pos, z = b.vertices.back().pos;
                    mid = {0.5f * (a.x + z.x), 0.5f * (a.y + z.y), 0.5f * (a.z + z.z)};
                }
            for (const View& view : {View{"side", {-1.0f, 0.05f, 0.3f}}, View{"three-quarter", {0.7f, -0.35f, 0.62f}}}) {
                Picture pic{Fmt("rope_%s.png", view.name), picture::Canvas(kPictureW, kPictureH, kSky),
                            Fmt("rope - %s", view.name)};
                picture::DrawScene(pic.canvas, Frame(mid, kRopeFrame, view.direction), s.g,
                                   {{s.police, kPoliceCar}, {suspect, kOtherCar}}, mid);
                pictures.push_back(std::move(pic));
            }
        } else if (suspect) {
            warnings.push_back({"", "the rope scene did not snare (no rope pictures)"});
        }
    }

    fprintf(out, "\n--- extent in game axes (from the device's origin at the bumper; metres)\n");
    fprintf(out, "  stowed:  %s\n  lowered: %s\n", stowed.Text().c_str(), lowered.Text().c_str());
    const float across = std::max(stowed.Across(), lowered.Across());
    if (stowed.any && across > kLargestBumper)
        warnings.push_back({"", Fmt("the model is %.1f m across, far larger than a bumper: likely the wrong units (the library takes metres)", across)});
    if (stowed.any && across < kSmallestBumper)
        warnings.push_back({"", Fmt("the model is %.3f m across, far smaller than a bumper: likely the wrong units (the library takes metres)", across)});

    fprintf(out, "\n--- warnings (%zu)\n", warnings.size());
    for (const Warning& w : warnings)
        fprintf(out, "  warning: %s%s\n", w.node.empty() ? "" : ("node '" + w.node + "': ").c_str(), w.text.c_str());

    const std::string outDir = opt.out.empty() ? KORVEX_INSPECT_OUT : opt.out;
    if (!pictures.empty()) {
        if (!MakeDir(outDir)) {
            fprintf(stderr, "inspect: cannot make %s\n", outDir.c_str());
        } else {
            fprintf(out, "\n--- pictures in %s\n", outDir.c_str());
            std::vector<const picture::Canvas*> all;
            std::vector<std::string> labels;
            for (const Picture& p : pictures) {
                labels.push_back(p.label);
                const std::string path = outDir + "/" + p.file;
                fprintf(out, "  %s%s\n", p.file.c_str(), picture::WritePng(path, p.canvas) ? "" : " (not written)");
                all.push_back(&p.canvas);
            }
            const picture::Canvas sheet = picture::ContactSheet(all, 3, {40, 40, 44, 255}, labels);
            fprintf(out, "  contact_sheet.png%s  (rows: stowed, half, lowered; columns: side, front, three-quarter; last: the rope)\n",
                   picture::WritePng(outDir + "/contact_sheet.png", sheet) ? "" : " (not written)");
        }
    }

    if (opt.validator) RunValidator(opt.model, out);
    if (!loaded) {
        fprintf(out, "\ninspect: the library did not load %s\n", opt.model.c_str());
        return 1;
    }
    return 0;
}

}  // namespace inspect
