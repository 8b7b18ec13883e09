/* Writes sample metafiles with libUEMF, a writer independent of our reader: metagen FOLDER
   makes shapes, bitmap and text samples of each format there. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uemf.h>
#include <uwmf.h>
#include <uemf_utf.h>

/* 8x8 24-bit picture: left half red, right half blue (rows bottom-up, 4-byte aligned already). */
static char* dib8(uint32_t* cb)
{
    /* 192 bytes: a row is 8 pixels of 3 bytes, 24 bytes, already a multiple of four, so no row
       padding is needed. The caller frees the buffer. */
    char* px = malloc(8 * 8 * 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            /* Bytes go blue, green, red; x 2 gives 0, 0, 255 (red) and x 5 gives 255, 0, 0 (blue).
               Every row is the same, so bottom-up order makes no difference here. */
            unsigned char* p = (unsigned char*)px + (y * 8 + x) * 3; /* B G R */
            p[0] = x < 4 ? 0 : 255; p[1] = 0; p[2] = x < 4 ? 255 : 0;
        }
    *cb = 8 * 8 * 3;
    return px;
}

/* Returns 1 if the file or the handle table cannot be started, and 0 otherwise. The flags add a
   stretched bitmap or a line of text to the same shapes. */
static int write_emf(const char* name, int withBitmap, int withText)
{
    EMFTRACK* et; EMFHANDLES* eht;
    if (emf_start(name, 100000, 25000, &et) || htable_create(128, 128, &eht)) return 1;
    /* 200 by 150 pixels at 96 to the inch; the reference device is 96 to the inch too. */
    U_RECTL bounds = rectl_set(pointl_set(0, 0), pointl_set(199, 149));
    /* The frame is in hundredths of a millimetre: 200 pixels at 96 per inch is 2.0833 in, or 52.92
       mm, giving 5292; 150 pixels is 39.69 mm, giving 3969. The bounds are inclusive, so they end
       at 199 and 149. */
    U_RECTL frame = rectl_set(pointl_set(0, 0), pointl_set(5292, 3969));
    /* The reference device is 960 pixels over 254 mm. That is 10 inches, so 96 to the inch. */
    char* rec = U_EMRHEADER_set(bounds, frame, NULL, 0, NULL, sizel_set(960, 960), sizel_set(254, 254), 0);
    emf_append((PU_ENHMETARECORD)rec, et, 1);
    /* In MM_TEXT one logical unit is one device pixel, so every coordinate below is a pixel of the
       200 by 150 picture. */
    emf_append((PU_ENHMETARECORD)U_EMRSETMAPMODE_set(U_MM_TEXT), et, 1);
    emf_append((PU_ENHMETARECORD)U_EMRSETBKMODE_set(U_TRANSPARENT), et, 1);

    uint32_t pen, blue, red, green;
    /* Each object is created in the handle table, which writes its index into the variable, and is
       then selected. The selected pen outlines every shape, and the brush selected last fills the
       shapes that follow. */
    emf_append((PU_ENHMETARECORD)createpen_set(&pen, eht, logpen_set(U_PS_SOLID, point32_set(1, 1), colorref3_set(0, 0, 0))), et, 1);
    emf_append((PU_ENHMETARECORD)selectobject_set(pen, eht), et, 1);
    emf_append((PU_ENHMETARECORD)createbrushindirect_set(&blue, eht, logbrush_set(U_BS_SOLID, colorref3_set(0, 0, 255), 0)), et, 1);
    emf_append((PU_ENHMETARECORD)selectobject_set(blue, eht), et, 1);
    /* Blue rectangle top left, red ellipse top right, green triangle bottom right, then a black
       line across at y 75. */
    emf_append((PU_ENHMETARECORD)U_EMRRECTANGLE_set(rectl_set(pointl_set(10, 10), pointl_set(90, 70))), et, 1);
    emf_append((PU_ENHMETARECORD)createbrushindirect_set(&red, eht, logbrush_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)), et, 1);
    emf_append((PU_ENHMETARECORD)selectobject_set(red, eht), et, 1);
    emf_append((PU_ENHMETARECORD)U_EMRELLIPSE_set(rectl_set(pointl_set(110, 10), pointl_set(190, 70))), et, 1);
    emf_append((PU_ENHMETARECORD)createbrushindirect_set(&green, eht, logbrush_set(U_BS_SOLID, colorref3_set(0, 160, 0), 0)), et, 1);
    emf_append((PU_ENHMETARECORD)selectobject_set(green, eht), et, 1);
    U_POINT16 tri[3] = {point16_set(110, 140), point16_set(150, 80), point16_set(190, 140)};
    /* The EMF polygon record carries its bounds, which here are the triangle's extremes, 110..190
       by 80..140. */
    emf_append((PU_ENHMETARECORD)U_EMRPOLYGON16_set(rectl_set(pointl_set(110, 80), pointl_set(190, 140)), 3, tri), et, 1);
    emf_append((PU_ENHMETARECORD)U_EMRMOVETOEX_set(pointl_set(0, 75)), et, 1);
    emf_append((PU_ENHMETARECORD)U_EMRLINETO_set(pointl_set(199, 75)), et, 1);

    if (withBitmap) {
        uint32_t cb; char* px = dib8(&cb);
        /* Eight by eight pixels, one plane, 24 bits, uncompressed. 3780 pixels per metre is 96 per
           inch (96 / 0.0254 is about 3779.5). */
        U_BITMAPINFOHEADER bh = bitmapinfoheader_set(8, 8, 1, 24, U_BI_RGB, cb, 3780, 3780, 0, 0);
        PU_BITMAPINFO bmi = bitmapinfo_set(bh, NULL);
        /* The whole 8 by 8 source is stretched onto 80 by 60 at (10, 80), so each source pixel
           covers 10 by 7.5 units, bottom left under the blue rectangle. */
        rec = U_EMRSTRETCHDIBITS_set(rectl_set(pointl_set(10, 80), pointl_set(89, 139)), pointl_set(10, 80),
                                     pointl_set(80, 60), pointl_set(0, 0), pointl_set(8, 8), U_DIB_RGB_COLORS,
                                     U_SRCCOPY, bmi, cb, px);
        emf_append((PU_ENHMETARECORD)rec, et, 1);
        free(bmi); free(px);
    }
    if (withText) {
        uint16_t* face = U_Utf8ToUtf16le("Arial", 0, NULL);
        /* A negative height asks for a character height of 24 logical units rather than a cell
           height. */
        U_LOGFONT lf = logfont_set(-24, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                   U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_SWISS, face);
        uint32_t font;
        emf_append((PU_ENHMETARECORD)extcreatefontindirectw_set(&font, eht, (char*)&lf, NULL), et, 1);
        emf_append((PU_ENHMETARECORD)selectobject_set(font, eht), et, 1);
        emf_append((PU_ENHMETARECORD)U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0)), et, 1);
        emf_append((PU_ENHMETARECORD)U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT), et, 1);
        size_t len;
        uint16_t* text = U_Utf8ToUtf16le("Hello", 0, &len);
        /* Per-character advances for the five UTF-16 units, sized from the same 24-unit height. */
        uint32_t* dx = dx_set(-24, U_FW_NORMAL, (uint32_t)len);
        /* With top-left alignment the text's top sits at y 120, so 24-unit text ends near 144,
           inside the 150-unit picture. */
        char* t = emrtext_set(pointl_set(10, 150 - 30), (uint32_t)len, 2, text, U_ETO_NONE,
                              rectl_set(pointl_set(0, 0), pointl_set(-1, -1)), dx);
        emf_append((PU_ENHMETARECORD)U_EMREXTTEXTOUTW_set(rectl_set(pointl_set(0, 0), pointl_set(-1, -1)),
                                                          U_GM_COMPATIBLE, 1.0, 1.0, (PU_EMRTEXT)t), et, 1);
        free(t); free(dx); free(text); free(face);
    }
    /* The EOF record must come last; only then is the file written and the tracker and handle
       table released. */
    emf_append((PU_ENHMETARECORD)U_EMREOF_set(0, NULL, et), et, 1);
    emf_finish(et, eht);
    emf_free(&et);
    htable_free(&eht);
    return 0;
}

/* Writes the same picture as write_emf, with the same coordinates in WMF records, so the two
   formats can be compared shape by shape. */
static int write_wmf(const char* name, int withBitmap, int withText)
{
    WMFTRACK* wt; WMFHANDLES* wht;
    if (wmf_start(name, 100000, 25000, &wt) || wmf_htable_create(128, 128, &wht)) return 1;
    /* Placeable header: 200 by 150 units at 96 units to the inch. */
    U_PAIRF* size = U_PAIRF_set(200.0f / 96.0f, 150.0f / 96.0f);
    wmf_header_append((U_METARECORD*)U_WMRHEADER_set(size, 96), wt, 1);
    free(size);
    wmf_append((U_METARECORD*)U_WMRSETWINDOWORG_set(point16_set(0, 0)), wt, 1);
    wmf_append((U_METARECORD*)U_WMRSETWINDOWEXT_set(point16_set(200, 150)), wt, 1);
    wmf_append((U_METARECORD*)U_WMRSETBKMODE_set(U_TRANSPARENT), wt, 1);
    uint32_t pen, blue, red, green;
    wmf_append((U_METARECORD*)wcreatepenindirect_set(&pen, wht, U_PEN_set(U_PS_SOLID, 1, colorref3_set(0, 0, 0))), wt, 1);
    wmf_append((U_METARECORD*)wselectobject_set(pen, wht), wt, 1);
    wmf_append((U_METARECORD*)wcreatebrushindirect_set(&blue, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 0, 255), 0)), wt, 1);
    wmf_append((U_METARECORD*)wselectobject_set(blue, wht), wt, 1);
    wmf_append((U_METARECORD*)U_WMRRECTANGLE_set(U_RECT16_set(point16_set(10, 10), point16_set(90, 70))), wt, 1);
    wmf_append((U_METARECORD*)wcreatebrushindirect_set(&red, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)), wt, 1);
    wmf_append((U_METARECORD*)wselectobject_set(red, wht), wt, 1);
    wmf_append((U_METARECORD*)U_WMRELLIPSE_set(U_RECT16_set(point16_set(110, 10), point16_set(190, 70))), wt, 1);
    wmf_append((U_METARECORD*)wcreatebrushindirect_set(&green, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 160, 0), 0)), wt, 1);
    wmf_append((U_METARECORD*)wselectobject_set(green, wht), wt, 1);
    U_POINT16 tri[3] = {point16_set(110, 140), point16_set(150, 80), point16_set(190, 140)};
    /* Unlike EMR_POLYGON16, the WMF polygon record carries no bounds, only the points. */
    wmf_append((U_METARECORD*)U_WMRPOLYGON_set(3, tri), wt, 1);
    wmf_append((U_METARECORD*)U_WMRMOVETO_set(point16_set(0, 75)), wt, 1);
    wmf_append((U_METARECORD*)U_WMRLINETO_set(point16_set(199, 75)), wt, 1);
    if (withBitmap) {
        uint32_t cb; char* px = dib8(&cb);
        U_BITMAPINFOHEADER bh = bitmapinfoheader_set(8, 8, 1, 24, U_BI_RGB, cb, 3780, 3780, 0, 0);
        PU_BITMAPINFO bmi = bitmapinfo_set(bh, NULL);
        /* The same destination as the EMF: 80 by 60 at (10, 80) from the whole 8 by 8 source. */
        wmf_append((U_METARECORD*)U_WMRSTRETCHDIB_set(point16_set(10, 80), point16_set(80, 60), point16_set(0, 0),
                                                      point16_set(8, 8), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, cb, px), wt, 1);
        free(bmi); free(px);
    }
    if (withText) {
        uint32_t font;
        /* The WMF font record takes the face name as a byte string, where the EMF takes UTF-16. */
        U_FONT* uf = U_FONT_set(-24, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_SWISS, "Arial");
        wmf_append((U_METARECORD*)wcreatefontindirect_set(&font, wht, uf), wt, 1);
        free(uf);
        wmf_append((U_METARECORD*)wselectobject_set(font, wht), wt, 1);
        wmf_append((U_METARECORD*)U_WMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0)), wt, 1);
        /* No alignment record is written, so GDI's default of top-left places the text's top at y
           120, as in the EMF. */
        wmf_append((U_METARECORD*)U_WMRTEXTOUT_set(point16_set(10, 120), "Hello"), wt, 1);
    }
    wmf_append((U_METARECORD*)U_WMREOF_set(), wt, 1);
    wmf_finish(wt);
    wmf_free(&wt);
    wmf_htable_free(&wht);
    return 0;
}

/* Exactly one argument, the folder, is required; a wrong argument count exits with 2. */
int main(int argc, char** argv)
{
    if (argc != 2) { fprintf(stderr, "usage: metagen FOLDER\n"); return 2; }
    char path[4096];
    int rc = 0;
    /* Each writer returns 0 or 1 and rc ORs them together, so one failed file makes the exit code
       1 while the remaining files are still attempted. */
    snprintf(path, sizeof path, "%s/shapes.emf", argv[1]); rc |= write_emf(path, 0, 0);
    snprintf(path, sizeof path, "%s/bitmap.emf", argv[1]); rc |= write_emf(path, 1, 0);
    snprintf(path, sizeof path, "%s/text.emf", argv[1]);   rc |= write_emf(path, 0, 1);
    snprintf(path, sizeof path, "%s/shapes.wmf", argv[1]); rc |= write_wmf(path, 0, 0);
    snprintf(path, sizeof path, "%s/bitmap.wmf", argv[1]); rc |= write_wmf(path, 1, 0);
    snprintf(path, sizeof path, "%s/text.wmf", argv[1]);   rc |= write_wmf(path, 0, 1);
    return rc;
}
