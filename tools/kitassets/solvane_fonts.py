#!/usr/bin/python3
"""Builds the kit's font bundle: the eight Solvane faces, made from Lato's faces by renaming them.

Lato (SIL Open Font License 1.1) reserves its name for unmodified fonts, so each face gets the
family name Solvane in every name record that carries a name, and the family's licence text goes
into the bundle beside the faces.

    solvane_fonts.py <bundle folder> [<Lato folder> [<licence file>]]

Needs fontTools (Debian's python3-fonttools). Writes files only when their bytes change, so that a
rebuild with nothing new touches nothing.
"""

import io
import os
import sys

from fontTools.ttLib import TTFont

LATO_DIR = "/usr/share/fonts/truetype/lato"
LICENCE_FILE = "/usr/share/doc/fonts-lato/copyright"
FAMILY = "Solvane"

# (Lato file, Solvane PostScript name, weight name or None for the family's own four, style)
FACES = [
    ("Lato-Regular.ttf", "Solvane-Regular", None, "Regular"),
    ("Lato-Italic.ttf", "Solvane-Italic", None, "Italic"),
    ("Lato-Bold.ttf", "Solvane-Bold", None, "Bold"),
    ("Lato-BoldItalic.ttf", "Solvane-BoldItalic", None, "Bold Italic"),
    ("Lato-Medium.ttf", "Solvane-Medium", "Medium", "Regular"),
    ("Lato-MediumItalic.ttf", "Solvane-MediumItalic", "Medium", "Italic"),
    ("Lato-Light.ttf", "Solvane-Light", "Light", "Regular"),
    ("Lato-LightItalic.ttf", "Solvane-LightItalic", "Light", "Italic"),
]

INFO_PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.zantor.pavex.SolvaneFontLoader</string>
<key>CFBundleName</key><string>PavexSolvaneFontLoader</string>
</dict></plist>
"""


def face_names(postscript, weight, style):
    """The name records of one face, by name id."""
    if weight is None:
        family, subfamily = FAMILY, style
        full = f"{FAMILY} {style}"
    else:
        # Faces beyond regular and bold form families of their own for older readers (ids 1, 2)
        # and belong to Solvane for current ones (ids 16, 17).
        family, subfamily = f"{FAMILY} {weight}", style
        full = f"{FAMILY} {weight}" + ("" if style == "Regular" else f" {style}")
    names = {
        1: family,
        2: subfamily,
        3: f"{postscript};Vell kit build",
        4: full,
        6: postscript,
        10: "Solvane: the Vell kit's text face, made from Lato.",
    }
    if weight is not None:
        names[16] = FAMILY
        names[17] = weight if style == "Regular" else f"{weight} {style}"
    return names


def renamed_face(source, postscript, weight, style):
    font = TTFont(source, recalcTimestamp=False)
    table = font["name"]
    # Records that name the original family or its maker's marks go; copyright and licence stay.
    for name_id in (1, 2, 3, 4, 6, 7, 10, 16, 17, 18, 21, 22):
        table.removeNames(nameID=name_id)
    for name_id, text in face_names(postscript, weight, style).items():
        table.setName(text, name_id, 3, 1, 0x409)  # Windows, Unicode BMP, English
        table.setName(text, name_id, 1, 0, 0)      # Macintosh, Roman, English
    out = io.BytesIO()
    font.save(out)
    font.close()
    return out.getvalue()


def write_if_changed(path, data):
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except FileNotFoundError:
        pass
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main(argv):
    if len(argv) < 2 or len(argv) > 4:
        sys.stderr.write("usage: solvane_fonts.py <bundle folder> [<Lato folder> [<licence file>]]\n")
        return 2
    bundle = argv[1]
    lato = argv[2] if len(argv) > 2 else LATO_DIR
    licence = argv[3] if len(argv) > 3 else LICENCE_FILE
    os.makedirs(bundle, exist_ok=True)
    for file_name, postscript, weight, style in FACES:
        source = os.path.join(lato, file_name)
        if not os.path.isfile(source):
            sys.stderr.write(f"solvane_fonts.py: missing {source} (install fonts-lato)\n")
            return 1
        write_if_changed(os.path.join(bundle, postscript + ".ttf"), renamed_face(source, postscript, weight, style))
    with open(licence, "rb") as text:
        write_if_changed(os.path.join(bundle, "LICENSE.txt"), text.read())
    write_if_changed(os.path.join(bundle, "Info.plist"), INFO_PLIST.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
