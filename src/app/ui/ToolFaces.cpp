/*
 * Paints a tool-box button in layers: background and border by state, then a pen colour, then the
 * face itself. Faces are tried in order: notes built from a head, stem and flag, the double dot,
 * the rehearsal marks, a single symbol from the glyph map, and last a short text. Glyph drawing
 * works in staff spaces with y pointing up, and DrawSymbol turns that into pixels with y pointing
 * down. The command numbers index runs of consecutive symbols or look up one of two tables, so
 * these ranges and tables must stay in step with the palette's commands.
 */
#include "app/ui/ToolFaces.h"

#include "app/shell/PaletteTable.h"
#include "layout/GlyphMap.h"

#include <QPainter>
#include <QRect>

#include <map>

namespace corv {

namespace {

// Staff space of the faces, pixels: a 23-pixel button holds a clef of about seven spaces.
constexpr double kSpace = 3.0;

// Glyph-map symbols of the program's music signs (see GlyphMapEntries.inc).
constexpr int kSymBreveHead = 10;
constexpr int kSymWholeHead = 11;
constexpr int kSymHalfHead = 12;
constexpr int kSymFilledHead = 13;
// The symbols named First start a run that is indexed by adding an offset, so the glyph map must
// keep the run unbroken and in the order of the commands.
constexpr int kSymFirstUpFlag = 14;
constexpr int kSymFirstRest = 43;
constexpr int kSymDot = 52;
constexpr int kSymFirstRehearsal = 105;
constexpr int kSymFirstAlternativeRehearsal = 129;

// Several commands may share a symbol: 16452 to 16455 are all drawn with 24, the same as 16447.
const std::map<int, int>& SymbolTable() {
    static const std::map<int, int> table = {
        {16416, 31},  {16417, 33},  {16418, 35},  {16419, 37},  {16420, 39},  // accidentals
        {16431, 91},                                                          // multiple-measure rest
        {16434, 52},  {16435, 53},  {16437, 56},  {16439, 68},  {16440, 70},  {16441, 57},  {16442, 58},  {16443, 74},
        {16444, 75},  {16445, 76},  {16446, 77},  {16564, 74},  {16565, 75},  {16566, 76},  {16567, 77},  {16447, 24},
        {16448, 25},  {16449, 26},  {16450, 26},  {16451, 26},  {16452, 24},  {16453, 24},  {16454, 24},  {16455, 24},
        {16553, 119}, {16467, 67},  {16471, 117}, {16472, 117}, {16473, 118}, {16548, 120}, {16549, 121}, {16550, 122},
        {16551, 123}, {16532, 116}, {16533, 115}, {16534, 116}, {16535, 115}, {16556, 128},
    };
    return table;
}

// Short texts of the faces without a glyph.
const std::map<int, const char*>& TextTable() {
    // PaintToolFace decodes these as UTF-8, so the escapes rely on narrow string literals being
    // encoded that way. Entries are reached only by commands for which ToolFaceSymbol answers -1.
    static const std::map<int, const char*> table = {
        {16409, "cl"},       {16410, "\u2510"},  {16411, "\u2500"},  {16412, "\u250c"},    {16413, "gr"},
        {16414, "tie"},      {16415, "ties"},    {16421, "( )"},     {16436, "leg"},       {16438, "^"},
        {16456, "|"},        {16457, "||"},      {16458, "|\u2588"}, {16459, "|:"},        {16460, ":|"},
        {16461, ":|:"},      {16468, "1."},      {16469, "]"},       {16462, "DC\u2192"},  {16463, "DC F"},
        {16464, "DS\u2192"}, {16465, "DC S"},    {16466, "Fine"},    {16470, "DS F"},      {16559, "D.C."},
        {16560, "D.S."},     {16497, "n/d"},     {16498, "2"},       {16499, "3"},         {16500, "4"},
        {16501, "5"},        {16502, "6"},       {16561, "7"},       {16503, "n:m"},       {16504, "<"},
        {16505, ">"},        {16506, "cresc."},  {16507, "decr."},   {16508, "ppp"},       {16509, "pp"},
        {16510, "p"},        {16511, "mp"},      {16512, "mf"},      {16513, "f"},         {16514, "ff"},
        {16515, "fff"},      {16516, "sf"},      {16517, "sfz"},     {16554, "pppp"},      {16555, "ffff"},
        {16558, "fp"},       {16518, "Lento"},   {16519, "Adagio"},  {16520, "Andante"},   {16521, "Moderato"},
        {16522, "Allegro"},  {16523, "Vivace"},  {16524, "Presto"},  {16525, "Prestiss."}, {16562, "a tempo"},
        {16526, "rit."},     {16527, "accel."},  {16552, "decel."},  {16528, "\u2669="},   {16546, "8va"},
        {16547, "8vb"},      {16557, "gliss."},  {16563, "espr."},   {32957, "nudge"},     {1171, "|\u25c0"},
        {1172, "\u25a0"},    {1173, "\u25b6||"}, {1174, "\u25cf"},
    };
    return table;
}

// Centres the glyph's bounding box, not its origin, on `centre`. A symbol without a map entry
// draws nothing. The painter keeps the music font afterwards.
void DrawSymbol(QPainter& painter, QPointF centre, int symbol) {
    const TGlyphEntry* entry = GlyphForSymbol(symbol);
    if (entry == nullptr)
        return;
    QFont font(QStringLiteral("Bravura"));
    // Bravura follows the SMuFL rule that one em is four staff spaces, so 12 pixels give spaces of
    // 3.
    font.setPixelSize(static_cast<int>(4 * kSpace));
    painter.setFont(font);
    // The origin is moved back by the middle of the box: a box from 0 to 2 spaces puts it 3 pixels
    // left of the centre.
    const double originX = centre.x() - (entry->box.left + entry->box.right) / 2 * kSpace;
    // The box's y points up and the painter's down, hence the plus here and the minus for the
    // parts' dy.
    const double originY = centre.y() + (entry->box.bottom + entry->box.top) / 2 * kSpace;
    for (int i = 0; i < entry->partCount; ++i) {
        const TGlyphPart& part = entry->parts[i];
        const char32_t code = part.code;
        painter.drawText(QPointF(originX + part.dx * kSpace, originY - part.dy * kSpace), QString::fromUcs4(&code, 1));
    }
}

// A note value: head, stem and flags, or a lone head for the breve and the whole note.
void DrawNote(QPainter& painter, QPointF centre, int value) {
    // The value counts halvings from the breve: 0 breve, 1 whole, 2 half, 3 quarter, 4 eighth.
    // From 3 on the head is filled.
    const int head = value == 0   ? kSymBreveHead
                     : value == 1 ? kSymWholeHead
                     : value == 2 ? kSymHalfHead
                                  : kSymFilledHead;
    // The head sits 3 pixels left and 6 below the centre to leave room for the stem and flag above
    // it.
    const QPointF headCentre(centre.x() - kSpace, centre.y() + 2 * kSpace);
    DrawSymbol(painter, headCentre, head);
    if (value < 2)
        return;
    const double stemX = headCentre.x() + 0.59 * kSpace;
    painter.drawLine(QPointF(stemX, headCentre.y()), QPointF(stemX, headCentre.y() - 3.5 * kSpace));
    if (value >= 4) {
        // Value 4 takes the first flag symbol, 14, and value 5 takes 15.
        const TGlyphEntry* flag = GlyphForSymbol(kSymFirstUpFlag + value - 4);
        // DrawSymbol centres what it draws, so half the flag's width and height are added to bring
        // its left edge to the stem and its top to the stem's end.
        if (flag != nullptr)
            DrawSymbol(painter,
                       QPointF(stemX + (flag->box.right - flag->box.left) / 2 * kSpace,
                               headCentre.y() - 3.5 * kSpace + (flag->box.top - flag->box.bottom) / 2 * kSpace),
                       kSymFirstUpFlag + value - 4);
    }
}

}  // namespace

// Both dot commands answer the single dot, and rehearsal marks answer the first set; PaintToolFace
// handles the double dot and the lettered set before it asks here.
int ToolFaceSymbol(int command) {
    if (command >= kToolFirstRest && command <= kToolLastRest)
        return kSymFirstRest + command - kToolFirstRest;
    if (command == kToolDot || command == kToolDoubleDot)
        return kSymDot;
    if (command >= kToolFirstRehearsal && command <= kToolLastRehearsal)
        return kSymFirstRehearsal + command - kToolFirstRehearsal;
    const auto found = SymbolTable().find(command);
    return found == SymbolTable().end() ? -1 : found->second;
}

void PaintToolFace(QPainter& painter, const QRect& rect, int command, int state, bool lettered) {
    const QColor face(0xF0, 0xF0, 0xF0);
    painter.fillRect(rect, state == kFaceHot ? face.lighter(105) : state == kFacePressed ? face.darker(120) : face);
    if (state == kFaceHot || state == kFacePressed) {
        painter.setPen(state == kFacePressed ? Qt::darkGray : Qt::gray);
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is
        // shrunk to stay inside the button.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    // Glyphs, stems and texts all take their colour from this pen, which is what greys a disabled
    // face.
    painter.setPen(state == kFaceDisabled ? QColor(0xA0, 0xA0, 0xA0) : Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    // QRect's own centre is rounded to whole pixels; for 23 pixels from 0 this gives 11.5 instead
    // of 11.
    const QPointF centre = QRectF(rect).center();
    if (command >= kFirstPaletteTool && command <= kToolLastNote) {
        DrawNote(painter, centre, command - kFirstPaletteTool);
        return;
    }
    if (command == kToolDoubleDot) {
        DrawSymbol(painter, centre - QPointF(kSpace, 0), kSymDot);
        DrawSymbol(painter, centre + QPointF(kSpace, 0), kSymDot);
        return;
    }
    if (command >= kToolFirstRehearsal && command <= kToolLastRehearsal) {
        const int index = command - kToolFirstRehearsal;
        // The third mark, index 2, is symbol 107, or 131 when lettered.
        DrawSymbol(painter, centre, (lettered ? kSymFirstAlternativeRehearsal : kSymFirstRehearsal) + index);
        return;
    }
    // A symbol is final: if the glyph map lacks it, the face stays blank and no text is tried.
    if (const int symbol = ToolFaceSymbol(command); symbol >= 0) {
        DrawSymbol(painter, centre, symbol);
        return;
    }
    // The ranges below count differently: 16474 gives T1, 16482 gives 0 sharps and 16490 gives 1
    // flat. A command found nowhere leaves the text empty.
    QString text;
    if (const auto found = TextTable().find(command); found != TextTable().end())
        text = QString::fromUtf8(found->second);
    else if (command >= 16474 && command <= 16481)
        text = QStringLiteral("T%1").arg(command - 16474 + 1);
    else if (command >= 16482 && command <= 16489)
        text = QStringLiteral("%1\u266f").arg(command - 16482);
    else if (command >= 16490 && command <= 16496)
        text = QStringLiteral("%1\u266d").arg(command - 16489);
    QFont font = painter.font();
    font.setFamily(QStringLiteral("Liberation Sans"));
    font.setPixelSize(9);
    font.setItalic(command >= 16504 && command <= 16558);
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace corv
