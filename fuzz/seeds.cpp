// Writes the fuzzers' seed corpus with the tests' own fixture builders:
//   seeds <model dir> <image dir> <storage folder of the fuzzed model>
// and, once, the inputs that found faults, under their names, for the kept corpus:
//   seeds --faults <model dir> <image dir>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/fault_inputs.h"
#include "support/gltf_builder.h"
#include "support/image_writer.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A unit square in the z = 0 plane, facing +z. Triangles 0-1-2 and 0-2-3 share corners 0 and 2, so
// six indices cover four vertices.
fixture::Primitive Quad() {
    fixture::Primitive p;
    p.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    p.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    p.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
    p.indices = {0, 1, 2, 0, 2, 3};
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    // Both modes have an argc of 4, so the mode word is tested first; otherwise "--faults" would
    // be taken for the model folder. It also shifts the folders along by one argument.
    if (argc == 4 && std::string(argv[1]) == "--faults") {
        for (const fixture::NamedInput& in : fixture::ModelFaultInputs()) Write(std::string(argv[2]) + "/" + in.name, in.bytes);
        for (const fixture::NamedInput& in : fixture::ImageFaultInputs()) Write(std::string(argv[3]) + "/" + in.name, in.bytes);
        return 0;
    }
    if (argc != 4) return 2;
    const std::string models = argv[1], images = argv[2], storage = argv[3];

    const fixture::Image rgba = fixture::PatternImage(4, 4, 4);
    const fixture::Image grey = fixture::PatternImage(3, 5, 1);
    // Twelve samples: 2 x 2 pixels with three 16-bit channels each.
    std::vector<uint16_t> deep(2 * 2 * 3, 0x1234);
    Write(images + "/rgba.png", fixture::EncodePng(rgba));
    Write(images + "/grey.png", fixture::EncodePng(grey));
    Write(images + "/deep.png", fixture::EncodePng16(2, 2, 3, deep));
    Write(images + "/photo.jpg", fixture::EncodeJpg(fixture::PatternImage(8, 8, 3)));
    Write(images + "/pic.bmp", fixture::EncodeBmp(grey));

    // Textured, indexed, two nodes with a child, a default scene.
    {
        fixture::GltfBuilder b;
        const int tex = b.AddTexture(b.AddImage(fixture::EncodePng(rgba), "paint"));
        fixture::Material m;
        m.baseColourTexture = tex;
        m.baseColour[3] = 0.5f;
        fixture::Primitive p = Quad();
        p.material = b.AddMaterial(m);
        // Three floats for each of the four corners: red, green, blue and white, with no alpha
        // component.
        p.colours = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
        p.colourComponents = 3;
        const int arm = b.AddNode("korvex_net", b.AddMesh("net_004", {p}));
        b.AddNode("body", b.AddMesh("cube", {p}), {arm});
        // Only node 1, "body", is a root of the scene. Node 0, "korvex_net", is its child, so a
        // reader that walks the scene reaches it through its parent alone.
        b.SetDefaultScene(b.AddScene({1}));
        Write(models + "/textured.glb", b.Glb());
        Write(models + "/textured.gltf", b.GltfWithDataUri());
        Write(models + "/beside.gltf", b.GltfWithBufferFile("korvex.bin"));
        // The .gltf names its buffer by a relative path, and the model fuzzer resolves that
        // against its own fixed model path. The bytes therefore go to the storage folder, not
        // beside the seed.
        Write(storage + "/korvex.bin", b.Bin());
    }
    // Not indexed, emissive texture without the metallic-roughness block, JPEG image.
    {
        fixture::GltfBuilder b;
        const int tex = b.AddTexture(b.AddImage(fixture::EncodeJpg(fixture::PatternImage(8, 8, 3)), "",
                                                "image/jpeg"));
        fixture::Material m;
        m.pbr = false;
        m.emissiveTexture = tex;
        fixture::Primitive p;
        // Five vertices without indices make one whole triangle and leave two over.
        p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0};
        p.material = b.AddMaterial(m);
        b.AddNode("", b.AddMesh("arm.001", {p}));
        Write(models + "/plain.glb", b.Glb());
    }
    // Normalized integers, 8- and 32-bit indices, a strided view, an accessor without a view.
    {
        fixture::GltfBuilder b;
        fixture::Primitive p;
        p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        p.indices = {0, 1, 2};
        p.indexComponentType = fixture::kUnsignedByte;
        p.extraAttributes["COLOR_0"] = b.AddAccessor(fixture::U8Bytes({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}),
                                                     fixture::kUnsignedByte, "VEC4", 3, true);
        p.extraAttributes["TEXCOORD_0"] = b.AddAccessor(fixture::U16Bytes({0, 0, 65535, 0, 0, 65535, 0, 0}),
                                                        fixture::kUnsignedShort, "VEC2", 3, true, 8);
        // glTF defines an accessor with no buffer view as all zeros, so these three normals are
        // zero vectors.
        p.extraAttributes["NORMAL"] = b.AddAccessorWithoutView(fixture::kFloat, "VEC3", 3);
        // The copies refer to the same attribute accessors as the first primitive; here only the
        // index order and the index width change.
        fixture::Primitive q = p;
        q.indices = {2, 1, 0};
        q.indexComponentType = fixture::kUnsignedInt;
        q.mode = 4;
        fixture::Primitive lines = p;
        // Mode 1 means lines in glTF and mode 4 triangles, so this mesh mixes a primitive that has
        // no triangles with ones that do.
        lines.mode = 1;
        b.AddNode("part_004_net", b.AddMesh("m", {p, q, lines}));
        Write(models + "/integers.glb", b.Glb());
    }
    return 0;
}
