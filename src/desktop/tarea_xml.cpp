/*
 * Builds the task's XML, encodes it for the scheduler and reads the command back out of such XML.
 * Text is UTF-8 in std::string until utf16le_con_bom turns it into UTF-16 bytes, so the result of
 * definicion goes through that function before it matches its own declaration. Escaping happens
 * inside definicion and is undone inside comando_en_xml, so callers pass and receive plain text.
 * The functions share no state.
 */
#include "desktop/tarea_xml.hpp"

#include <cstdint>
#include <sstream>

namespace tarea {

std::string usuario(const std::optional<std::string>& dominio,
                    const std::optional<std::string>& nombre) {
    const std::string d = dominio.value_or(""), n = nombre.value_or("");
    if (d.empty()) return n;
    if (n.empty()) return d;
    return d + "\\" + n;
}

// One pass over the input, so the ampersand of an entity just added is not escaped again. Quotes
// stay as they are because the result is placed in element content, not in attributes.
std::string escapar_xml(const std::string& texto) {
    std::string r;
    for (char c : texto) {
        if (c == '&')
            r += "&amp;";
        else if (c == '<')
            r += "&lt;";
        else if (c == '>')
            r += "&gt;";
        else
            r += c;
    }
    return r;
}

namespace {

// Appends one code point as one to four bytes. For 0xE9 the lead byte is 0xC0 | 3 = 0xC3 and the
// next is 0x80 | 0x29 = 0xA9. The caller keeps values at or below 0x10FFFF, which four bytes can
// hold.
void utf8(std::string& r, std::uint32_t cp) {
    if (cp < 0x80) {
        r += static_cast<char>(cp);
    } else if (cp < 0x800) {
        r += static_cast<char>(0xC0 | (cp >> 6));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        r += static_cast<char>(0xE0 | (cp >> 12));
        r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        r += static_cast<char>(0xF0 | (cp >> 18));
        r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// `que` is a set of characters, not a sequence. Text made up solely of them gives "", and that
// case must leave early because substr would throw on npos.
std::string sin_extremos(const std::string& s, const char* que) {
    auto a = s.find_first_not_of(que);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(que) - a + 1);
}

// The inverse of `escapar_xml`, plus the other predefined entities and numeric character
// references.
std::string desescapar_xml(const std::string& texto) {
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const auto fin = texto[i] == '&' ? texto.find(';', i) : std::string::npos;
        // An ampersand with no semicolon within ten characters is ordinary text. The longest
        // useful form, such as #x10FFFF, puts the semicolon nine away.
        if (fin == std::string::npos || fin - i > 10) {
            r += texto[i];
            continue;
        }
        const std::string nombre = texto.substr(i + 1, fin - i - 1);
        // Stays empty when the name is not recognised, which the step after the chain relies on.
        std::optional<std::uint32_t> cp;
        if (nombre == "amp")
            cp = '&';
        else if (nombre == "lt")
            cp = '<';
        else if (nombre == "gt")
            cp = '>';
        else if (nombre == "quot")
            cp = '"';
        else if (nombre == "apos")
            cp = '\'';
        else if (nombre.size() > 1 && nombre[0] == '#') {
            // stoul throws when there are no digits ("#x") or the number does not fit; the
            // reference then counts as unrecognised.
            try {
                std::size_t usados = 0;
                const bool hex = nombre[1] == 'x' || nombre[1] == 'X';
                const std::string cifras = nombre.substr(hex ? 2 : 1);
                unsigned long v = std::stoul(cifras, &usados, hex ? 16 : 10);
                // `usados` must cover the whole text, otherwise "#12a" would pass as 12.
                if (usados == cifras.size() && v > 0 && v <= 0x10FFFF)
                    cp = static_cast<std::uint32_t>(v);
            } catch (const std::exception&) {
            }
        }
        // Copies just the ampersand and carries on with the next character, so an unknown
        // reference comes out unchanged.
        if (!cp) {
            r += texto[i];
            continue;
        }
        utf8(r, *cp);
        // The loop's own increment then steps past the semicolon. Decoded characters are not
        // scanned again, so a doubly escaped text loses one level only.
        i = fin;
    }
    return r;
}

}  // namespace

std::string definicion(const std::string& usuario, const std::string& comando,
                       const std::string& argumentos) {
    std::ostringstream x;
    // The repetition has no duration, so it goes on without end from the start boundary. With
    // IgnoreNew, a run lasting five minutes makes the starts at two and four minutes be skipped,
    // and the next one comes at six. The Command tag must stay free of attributes, since
    // comando_en_xml searches for it literally.
    x << "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
         "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
         "  <RegistrationInfo>\n"
         "    <Description>Fondalia: cambia el fondo de escritorio con lo que "
         "escuchas.</Description>\n"
         "  </RegistrationInfo>\n"
         "  <Triggers>\n"
         "    <TimeTrigger>\n"
         "      <StartBoundary>2020-01-01T00:00:00</StartBoundary>\n"
         "      "
         "<Repetition><Interval>PT2M</Interval><StopAtDurationEnd>false</StopAtDurationEnd></"
         "Repetition>\n"
         "      <Enabled>true</Enabled>\n"
         "    </TimeTrigger>\n"
         "  </Triggers>\n"
         "  <Principals>\n"
         "    <Principal id=\"Author\">\n"
      << "      <UserId>" << escapar_xml(usuario) << "</UserId>\n"
      << "      <LogonType>InteractiveToken</LogonType>\n"
         "      <RunLevel>LeastPrivilege</RunLevel>\n"
         "    </Principal>\n"
         "  </Principals>\n"
         "  <Settings>\n"
         "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
         "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
         "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
         "    <StartWhenAvailable>true</StartWhenAvailable>\n"
         "    <RunOnlyIfNetworkAvailable>false</RunOnlyIfNetworkAvailable>\n"
         "    "
         "<IdleSettings><StopOnIdleEnd>false</StopOnIdleEnd><RestartOnIdle>false</RestartOnIdle></"
         "IdleSettings>\n"
         "    <AllowStartOnDemand>true</AllowStartOnDemand>\n"
         "    <Enabled>true</Enabled>\n"
         "    <Hidden>false</Hidden>\n"
         "    <AllowHardTerminate>true</AllowHardTerminate>\n"
         "    <ExecutionTimeLimit>PT10M</ExecutionTimeLimit>\n"
         "    <Priority>7</Priority>\n"
         "  </Settings>\n"
         "  <Actions Context=\"Author\">\n"
      << "    <Exec><Command>" << escapar_xml(comando) << "</Command><Arguments>"
      << escapar_xml(argumentos) << "</Arguments></Exec>\n"
      << "  </Actions>\n"
         "</Task>\n";
    return x.str();
}

std::string utf16le_con_bom(const std::string& s) {
    // From here on the string holds bytes, zeros among them, so it must be handled by its size and
    // not as a C string. "A" gives FF FE 41 00.
    std::string r = "\xFF\xFE";
    auto unidad = [&r](std::uint32_t u) {
        r += static_cast<char>(u & 0xFF);
        r += static_cast<char>((u >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        // Sequence length from the lead byte's top bits: 110, 1110 and 11110 mean two, three and
        // four bytes. A stray continuation byte gives 0.
        std::size_t n = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        // A sequence cut off by the end of the text is rejected here, which also keeps the loop
        // below from reading past the end.
        bool bien = n > 0 && i + n <= s.size();
        if (bien) {
            // Keeps the payload bits of the lead byte; each continuation byte adds six more. E2 82
            // AC goes 0x2, 0x82, 0x20AC.
            cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
            for (std::size_t k = 1; k < n; ++k) {
                const auto c = static_cast<unsigned char>(s[i + k]);
                if ((c >> 6) != 2) {
                    bien = false;
                    break;
                }
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        // Discards a partly built value and consumes a single byte, so decoding resumes at the
        // next one: C3 41 gives U+FFFD and then "A".
        if (!bien) {
            cp = 0xFFFD;
            n = 1;
        }
        // Beyond 16 bits a surrogate pair is needed. 0x1F3B5 less 0x10000 is 0xF3B5, whose upper
        // and lower ten bits give D83C and DFB5.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unidad(0xD800 | (cp >> 10));
            unidad(0xDC00 | (cp & 0x3FF));
        } else {
            unidad(cp);
        }
        i += n;
    }
    return r;
}

std::string comando_en_xml(const std::string& xml) {
    auto inicio = xml.find("<Command>");
    if (inicio == std::string::npos) return "";
    // Nine is the length of the opening tag.
    inicio += 9;
    const auto fin = xml.find("</Command>", inicio);
    if (fin == std::string::npos) return "";
    // Decoding comes before trimming, so quotes written as entities are stripped as well. White
    // space goes first because it may stand outside the quotes; spaces inside them survive.
    std::string t = sin_extremos(desescapar_xml(xml.substr(inicio, fin - inicio)), " \t\r\n");
    return sin_extremos(t, "\"");
}

}  // namespace tarea
