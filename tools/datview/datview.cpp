// The DAT viewer.
#include "tools/datview/datview.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdint>

#include "devices/console.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "formats/dat.h"
#include "tools/toolsteps.h"

static const char TitleUtf8[] = "                       Przeglądarka plików DAT";
static const char TitlePlain[] = "                       Przegladarka plikow DAT";

// The locale's codeset decides, not the bytes of the source text: a
// terminal shows what its own set encodes.
std::string DatViewTitle() {
    std::setlocale(LC_CTYPE, "");
    std::string codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8") return TitleUtf8;
    iconv_t convert = iconv_open(codeset.c_str(), "UTF-8");
    if (convert == iconv_t(-1)) return TitlePlain;
    std::string input = TitleUtf8;
    char out[128];
    char* in = input.data();
    size_t inLeft = input.size(), outLeft = sizeof out;
    char* outNext = out;
    size_t done = iconv(convert, &in, &inLeft, &outNext, &outLeft);
    iconv_close(convert);
    if (done == size_t(-1) || inLeft != 0) return TitlePlain;
    return std::string(out, size_t(outNext - out));
}

// The viewer with the picture asked for, or named beforehand.
[[noreturn]] static void View(const std::string* name) {
    WriteToolTitle(DatViewTitle());
    DatPicture picture;
    if (name)
        ReadDatPictureWithSize(*name, picture);
    else
        AskForDatPicture(DatViewNameLength, picture);
    ConsoleReadLine();

    ShowDatPictureUntilEnter(picture);
    ExitProgram(0);
}

void RunDatView() { View(nullptr); }
void RunDatViewOn(const std::string& name) { View(&name); }
