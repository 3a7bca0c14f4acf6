# Dumps an .xls workbook as JSON with an independent reader (xlrd), so that the
# tests can check what our library wrote. Page set-up and formula tokens,
# which xlrd does not decode, are read from the raw records here.
import json
import struct
import sys

import xlrd

CTYPES = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
          xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error",
          xlrd.XL_CELL_BLANK: "blank"}


def col_name(c):
    s = ""
    c += 1
    while c:
        c, rem = divmod(c - 1, 26)
        s = chr(65 + rem) + s
    return s


def area_name(r1, r2, c1, c2):
    a = col_name(c1) + str(r1 + 1)
    if (r1, c1) == (r2, c2):
        return a
    return a + ":" + col_name(c2) + str(r2 + 1)


def decompile(tokens):
    """The formula shapes this suite writes, from BIFF8 tokens."""
    stack = []
    p = 0
    while p < len(tokens):
        ptg = tokens[p]
        p += 1
        base = (ptg & 0x1F) | 0x20 if ptg & 0x60 else ptg
        if base == 0x24:
            rw, col = struct.unpack_from("<HH", tokens, p)
            p += 4
            stack.append(area_name(rw, rw, col & 0xFF, col & 0xFF))
        elif base == 0x25:
            r1, r2, c1, c2 = struct.unpack_from("<HHHH", tokens, p)
            p += 8
            stack.append(area_name(r1, r2, c1 & 0xFF, c2 & 0xFF))
        elif ptg == 0x1E:
            stack.append(str(struct.unpack_from("<H", tokens, p)[0]))
            p += 2
        elif base == 0x22:
            argc, func = tokens[p], struct.unpack_from("<H", tokens, p + 1)[0]
            p += 3
            name = {4: "SUM"}.get(func, "F%d" % func)
            args = stack[len(stack) - argc:]
            del stack[len(stack) - argc:]
            stack.append("%s(%s)" % (name, ",".join(args)))
        elif base == 0x21:
            func = struct.unpack_from("<H", tokens, p)[0]
            p += 2
            name, argc = {31: ("MID", 3)}.get(func, ("F%d" % func, 0))
            args = stack[len(stack) - argc:]
            del stack[len(stack) - argc:]
            stack.append("%s(%s)" % (name, ",".join(args)))
        else:
            return "?%02x" % ptg
    return "=" + "".join(stack)


def records(mem, pos):
    while pos + 4 <= len(mem):
        rid, length = struct.unpack_from("<HH", mem, pos)
        yield rid, mem[pos + 4:pos + 4 + length]
        pos += 4 + length
        if rid == 0x000A:
            return


def main():
    path = sys.argv[1]
    bk = xlrd.open_workbook(path, formatting_info=True, on_demand=True)
    mem = bk.mem  # the sheets' positions count in this
    out = {"datemode": bk.datemode, "sheets": []}
    for i in range(bk.nsheets):
        sh = bk.sheet_by_index(i)
        cells = {}
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = bk.xf_list[cell.xf_index]
                font = bk.font_list[xf.font_index]
                b = xf.border
                al = xf.alignment
                cells[xlrd.cellname(r, c)] = {
                    "t": CTYPES[cell.ctype], "v": cell.value,
                    "fmt": bk.format_map[xf.format_key].format_str,
                    "font": font.name, "size": font.height / 20.0, "bold": bool(font.bold),
                    "italic": bool(font.italic), "ul": font.underline_type, "colour": font.colour_index,
                    "h": al.hor_align, "va": al.vert_align, "wrap": al.text_wrapped, "shrink": al.shrink_to_fit,
                    "border": [b.top_line_style, b.bottom_line_style, b.left_line_style, b.right_line_style],
                    "bcolour": [b.top_colour_index, b.bottom_colour_index, b.left_colour_index, b.right_colour_index],
                }
        cols = {}
        for c, info in sh.colinfo_map.items():
            cols[col_name(c)] = {"width": info.width, "hidden": info.hidden, "outline": info.outline_level}
        rows = {}
        hidden_rows = {}
        outline_rows = {}
        for r, info in sh.rowinfo_map.items():
            if info.height_mismatch:  # a height of its own
                rows[str(r + 1)] = info.height
            if info.hidden:  # with the height it gets back when shown
                hidden_rows[str(r + 1)] = info.height
            if info.outline_level:
                outline_rows[str(r + 1)] = info.outline_level
        page = {}
        formulas = {}
        tokens = {}
        for rid, data in records(mem, bk._sh_abs_posn[i]):
            if rid == 0x81:
                page["options"] = struct.unpack_from("<H", data)[0]
            if rid in (0x14, 0x15) and bk.biff_version >= 80:
                text = ""
                if len(data) >= 3:
                    cch, flags = struct.unpack_from("<HB", data)
                    raw = bytes(data[3:3 + cch * (2 if flags & 1 else 1)])
                    text = raw.decode("utf-16-le" if flags & 1 else "latin-1")
                page["header" if rid == 0x14 else "footer"] = text
            if rid in (0x26, 0x27, 0x28, 0x29):
                page[{0x26: "left", 0x27: "right", 0x28: "top", 0x29: "bottom"}[rid]] = round(
                    struct.unpack_from("<d", data)[0] * 25.4, 3)
            elif rid == 0xA1:
                paper, scale, _, fit_w, fit_h, grbit = struct.unpack_from("<HHHHHH", data)
                page["fit"] = [fit_w, fit_h]
                page["paper"] = paper
                page["scale"] = scale
                page["portrait"] = bool(grbit & 2)
                page["valid"] = not (grbit & 4)
            elif rid == 0x06 and bk.biff_version >= 80:
                r, c = struct.unpack_from("<HH", data)
                cce = struct.unpack_from("<H", data, 20)[0]
                formulas[xlrd.cellname(r, c)] = decompile(bytes(data[22:22 + cce]))
                tokens[xlrd.cellname(r, c)] = bytes(data[22:22 + cce]).hex()
        notes = {xlrd.cellname(r, c): n.text for (r, c), n in sh.cell_note_map.items()}
        note_fonts = {xlrd.cellname(r, c): [bk.font_list[f].name for _, f in n.rich_text_runlist if f < len(bk.font_list)]
                      for (r, c), n in sh.cell_note_map.items()}
        out["sheets"].append({"name": sh.name, "cells": cells, "cols": cols, "rows": rows,
                              "hidden_rows": hidden_rows, "outline_rows": outline_rows, "selected": bool(sh.sheet_selected),
                              "page": page, "formulas": formulas, "tokens": tokens,
                              "merged": [list(m) for m in sh.merged_cells], "notes": notes, "note_fonts": note_fonts,
                              "visibility": sh.visibility, "frozen": bool(sh.panes_are_frozen),
                              "split": [sh.horz_split_pos, sh.vert_split_pos]})
    names = []
    for n in bk.name_obj_list:
        area = None
        try:
            sheet, r1, r2, c1, c2 = n.area2d()
            area = [sheet.number, r1, r2, c1, c2]
        except Exception:
            pass
        names.append({"name": n.name, "scope": n.scope, "area": area})
    out["names"] = names
    # Every sheet of the list, worksheets or not, with the kind its part of the
    # file says (0x10 worksheet, 0x20 chart).
    listed = []
    for rid, data in records(mem, bk.base):
        if rid == 0x85:
            pos = struct.unpack_from("<I", data)[0] + bk.base
            kind = struct.unpack_from("<H", mem, pos + 6)[0] if pos + 8 <= len(mem) else -1
            listed.append({"type": data[5], "bof": kind})
    out["sheet_list"] = listed
    out["fonts"] = [f.name for f in bk.font_list]
    out["formats"] = {str(k): v.format_str for k, v in bk.format_map.items()}
    out["externsheets"] = [list(e) for e in bk._externsheet_info]
    out["supbooks"] = list(bk._supbook_types)
    font0 = bk.font_list[0]
    out["default_font"] = {"name": font0.name, "size": font0.height / 20.0}
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
