# The device's starter scene for Blender, and its export with the settings the game needs.
#
#   blender -b --factory-startup -P tools/blender/korvex_starter.py -- OUTDIR
#       builds the starter and writes OUTDIR/korvex_starter.blend and OUTDIR/korvex.glb
#   blender -b YOUR.blend -P tools/blender/korvex_starter.py -- --export OUT.glb
#       exports your own scene as the game needs it
#
# Blender is Z up; the exporter turns it into glTF's Y up. The device's front faces
# Blender's +Y (the car is behind it, toward -Y), its right is +X. The origin is the arm's
# pivot, 0.02 m ahead of the car's nose and 0.35 m above the bottom of its collision box.
#
#   car_reference  a car-sized box to model against; not rendered, so not exported
#   body           stays on the bumper (no name rule matches it)
#   arm_net        "net": swings 88 degrees forward and down about the X axis as it lowers
#   claw_004       "004": the flipping part, its origin at its hinge 0.56 m up the arm; the
#                  game turns it half a turn about its own X axis and swings it with the arm
import os
import sys

import bpy

HINGE_UP = 0.56  # metres up the arm to the flipping part's hinge
CAR = {"width": 1.9, "length": 4.7, "height": 1.45, "nose_gap": 0.02, "pivot_height": 0.35}


def export(path):
    """The game's export: binary glTF, +Y up, modifiers applied, no compression, PNG or
    JPEG images, only what renders (the reference car does not)."""
    bpy.ops.export_scene.gltf(
        filepath=path,
        export_format="GLB",
        export_yup=True,
        export_apply=True,
        export_draco_mesh_compression_enable=False,
        export_image_format="AUTO",
        use_renderable=True,
        export_animations=False,
        export_cameras=False,
        export_lights=False,
    )


def material(name, rgb):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    m.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (*rgb, 1.0)
    m.diffuse_color = (*rgb, 1.0)
    return m


def box(name, size, centre, mat=None):
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=centre)
    obj = bpy.context.active_object
    obj.name = obj.data.name = name
    obj.scale = size
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    if mat:
        obj.data.materials.append(mat)
    return obj


def starter(outdir):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.unit_settings.system = "METRIC"

    car = box("car_reference",
              (CAR["width"], CAR["length"], CAR["height"]),
              (0, -CAR["nose_gap"] - CAR["length"] / 2, -CAR["pivot_height"] + CAR["height"] / 2),
              material("car", (0.05, 0.08, 0.2)))
    car.hide_render = True  # reference only: the export takes what renders
    car.display_type = "WIRE"

    # Transforms applied: every mesh sits in its own coordinates, origin at the pivot.
    box("body", (0.7, 0.08, 0.16), (0, 0.04, 0), material("body", (0.1, 0.1, 0.1)))
    arm = box("arm_net", (0.05, 0.05, HINGE_UP), (0, 0.1, HINGE_UP / 2), material("arm", (0.8, 0.55, 0.02)))
    bpy.context.scene.cursor.location = (0, 0, 0)
    bpy.ops.object.origin_set(type="ORIGIN_CURSOR")  # the pivot

    # The flipping part is modelled about its hinge: its origin stays there, 0.56 m up.
    claw = box("claw_004", (0.3, 0.05, 0.12), (0, 0.1, HINGE_UP + 0.06), material("claw", (0.6, 0.03, 0.02)))
    bpy.context.scene.cursor.location = (0, 0, HINGE_UP)
    bpy.ops.object.origin_set(type="ORIGIN_CURSOR")
    bpy.context.scene.cursor.location = (0, 0, 0)
    claw.parent = arm  # turn the arm in Blender to preview; put it back before exporting
    claw.matrix_parent_inverse = arm.matrix_world.inverted()

    bpy.ops.wm.save_as_mainfile(filepath=f"{outdir}/korvex_starter.blend")
    export(f"{outdir}/korvex.glb")


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(args) == 2 and args[0] == "--export":
        export(os.path.abspath(args[1]))
    elif len(args) == 1:
        starter(os.path.abspath(args[0]))
    else:
        print("usage: blender -b -P korvex_starter.py -- OUTDIR | --export OUT.glb", file=sys.stderr)
        sys.exit(2)


main()
