// The Last.fm web service of the sample world (path /2.0/ under the "lastfm" prefix): the user's
// recent tracks with the playing one on top, top lists per period, weekly charts, artist tags
// and albums, and the user's profile. Numbers travel as strings, as Last.fm sends them.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "mundo/mundo_datos.hpp"

namespace mundo {

namespace {

// Answers Last.fm style requests from the sample data in Datos. The entry point, lastfm, checks
// the path, the key and then the artist or user, and hands the request to the function that builds
// that reply as JSON. The user's top lists and weekly charts come from one counter, contar, which
// is given a function that picks album, artist or track out of a play; paged replies then share
// recorrer for the rows and pagina for the totals. Nothing here changes the data, but the top
// lists and the list of weeks depend on the current time.
constexpr double SEMANA = 604800;

std::string n(long long v) {
    return std::to_string(v);
}

// Callers pass plain text: the artist alone, artist/album, or artist/_/track. Encoding happens
// here and nowhere else, so an already encoded name would be encoded twice. A space becomes a plus
// sign: "Sigur Rós" ends the address as Sigur+R%C3%B3s.
std::string url_lastfm(const std::string& camino) {
    return "https://www.last.fm/music/" + http::codificar(camino);
}

// Album 7 at size medium gives base + "/img/lastfm/7/64x64.jpg", so base must come without a
// trailing slash.
json imagenes_lastfm(const std::string& base, const Album& a) {
    json lista = json::array();
    // Only the first entry spells out std::pair; the element type of the list is deduced from it
    // and the other entries convert to that type.
    for (const auto& [tam, px] :
         {std::pair{"small", 34}, {"medium", 64}, {"large", 174}, {"extralarge", 300}}) {
        lista.push_back({{"size", tam},
                         {"#text", base + "/img/lastfm/" + std::to_string(a.id) + "/" +
                                       std::to_string(px) + "x" + std::to_string(px) + ".jpg"}});
    }
    return lista;
}

// The error code stays a JSON number here. The HTTP status is not part of this body; lastfm picks
// it separately for each case.
json error(int codigo, const std::string& mensaje) {
    return {{"error", codigo}, {"message", mensaje}, {"links", json::array()}};
}

// Length of a top list period in seconds: "7day" gives 7 * 86400 = 604800. An empty or unknown
// period gives 1e12, which puts the start of the range far before 1970, so the list covers the
// whole history instead of failing.
double segundos_de(const std::string& periodo) {
    static const std::map<std::string, double> dias = {
        {"7day", 7}, {"1month", 30}, {"3month", 90}, {"6month", 180}, {"12month", 365}};
    const auto it = dias.find(periodo);
    return it == dias.end() ? 1e12 : it->second * 86400;
}

// Reads an integer parameter and falls back to si_no when it is empty, is not a number or does not
// fit an int, since std::stoi throws in the last two cases. Trailing text is ignored, so "12abc"
// reads as 12. Range checks are left to the callers.
int entero(const Pedido& p, const char* k, int si_no) {
    try {
        const std::string v = p.param(k);
        return v.empty() ? si_no : std::stoi(v);
    } catch (...) {
        return si_no;
    }
}

// Plays per key within [desde, hasta), most played first (ties by first appearance).
template <class Clave>
std::vector<std::pair<Clave, int>> contar(const Datos& d, double desde, double hasta,
                                          Clave (*clave)(const Datos&, const Escucha&)) {
    // A vector, not a map, because the order of first appearance has to survive until the sort.
    // Plays of A, B, B, C give (A,1), (B,2), (C,1), and the stable sort turns that into B, A, C.
    // Each play searches the rows found so far, so the cost grows with plays times distinct keys.
    std::vector<std::pair<Clave, int>> filas;
    for (const Escucha& e : d.escuchas) {
        // The end is excluded so that a play at the exact instant where one week ends and the next
        // begins counts only in the later one.
        if (e.cuando < desde || e.cuando >= hasta) continue;
        const Clave k = clave(d, e);
        auto it =
            std::find_if(filas.begin(), filas.end(), [&](const auto& f) { return f.first == k; });
        if (it == filas.end())
            filas.emplace_back(k, 1);
        else
            ++it->second;
    }
    std::stable_sort(filas.begin(), filas.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return filas;
}

// The three key functions share one signature because contar takes a plain function pointer. Their
// keys are positions in the data, not ids or names, and the callers use them directly as indexes
// into d.albumes and d.artistas.
std::size_t por_album(const Datos&, const Escucha& e) {
    return e.album;
}
std::size_t por_artista(const Datos& d, const Escucha& e) {
    return d.albumes[e.album].artista;
}
// A track is known by its album and its position there, so the same title on two albums counts as
// two tracks.
std::pair<std::size_t, std::size_t> por_tema(const Datos&, const Escucha& e) {
    return {e.album, e.tema};
}

json pagina(const Datos& d, std::size_t total, int limite, int pag) {
    // Rounds up: 101 rows at 50 per page give (101 + 49) / 50 = 3 pages, and no rows give 0 pages.
    // The test on limite avoids a division by zero.
    const int paginas = limite > 0 ? static_cast<int>((total + limite - 1) / limite) : 1;
    return {{"user", d.usuario},
            {"totalPages", n(paginas)},
            {"page", n(pag)},
            {"perPage", n(limite)},
            {"total", n(static_cast<long long>(total))}};
}

// Calls f with the position of each row on the page, counted over the whole list, which lets the
// callers derive the rank as i + 1. Page 3 at 50 per page covers positions 100 to 149, or fewer if
// the list ends sooner; a page past the end calls f not once.
template <class F>
void recorrer(std::size_t total, int limite, int pag, F f) {
    const std::size_t desde = static_cast<std::size_t>(std::max(0, (pag - 1) * limite));
    for (std::size_t i = desde; i < total && i < desde + static_cast<std::size_t>(limite); ++i)
        f(i);
}

json recientes(const Datos& d, const Pedido& p, const std::optional<Tema>& sonando,
               const std::string& base) {
    // Out of range values are pulled in rather than refused: a limit of 500 becomes 200, and 0 or
    // a negative one becomes 1. Pages below 1 become page 1.
    const int limite = std::clamp(entero(p, "limit", 50), 1, 200);
    const int pag = std::max(1, entero(p, "page", 1));
    const double desde = entero(p, "from", 0);
    // A missing "to" means no upper bound, while one that cannot be read becomes 0 and so leaves
    // out any play after 1970 began.
    const double hasta = p.param("to").empty() ? 1e12 : entero(p, "to", 0);
    // Pointers into d.escuchas avoid copying the plays; they hold because d is not modified during
    // the call. The rows keep the order of d.escuchas, as nothing sorts them here, and unlike in
    // contar both ends of the range are included.
    std::vector<const Escucha*> filas;
    for (const Escucha& e : d.escuchas)
        if (e.cuando >= desde && e.cuando <= hasta) filas.push_back(&e);

    json pistas = json::array();
    // The playing track appears on the first page only and whatever the from and to range. It is
    // left out of the total too, so a request with limit 1 can return two tracks while perPage
    // still says 1.
    if (sonando && pag == 1) {
        // On top of the page size, as Last.fm does, and without a date.
        pistas.push_back({{"artist", {{"mbid", ""}, {"#text", sonando->artista}}},
                          {"streamable", "0"},
                          {"image", json::array()},
                          {"mbid", ""},
                          {"album", {{"mbid", ""}, {"#text", sonando->album}}},
                          {"name", sonando->tema},
                          {"@attr", {{"nowplaying", "true"}}},
                          {"url", url_lastfm(sonando->artista + "/_/" + sonando->tema)}});
    }
    recorrer(filas.size(), limite, pag, [&](std::size_t i) {
        const Escucha& e = *filas[i];
        const Album& a = d.albumes[e.album];
        const Artista& ar = d.artistas[a.artista];
        const std::time_t t = static_cast<std::time_t>(e.cuando);
        char fecha[40];
        // The text date is in UTC and has the form "05 Jan 2024, 13:07", well within the 40
        // characters; "uts" below carries the same instant in Unix seconds.
        std::strftime(fecha, sizeof fecha, "%d %b %Y, %H:%M", std::gmtime(&t));
        pistas.push_back(
            {{"artist", {{"mbid", mbid_artista(ar)}, {"#text", ar.nombre}}},
             {"streamable", "0"},
             {"image", imagenes_lastfm(base, a)},
             {"mbid", ""},
             {"album", {{"mbid", mbid_album(a)}, {"#text", a.titulo}}},
             {"name", a.temas[e.tema]},
             {"url", url_lastfm(ar.nombre + "/_/" + a.temas[e.tema])},
             {"date", {{"uts", n(static_cast<long long>(e.cuando))}, {"#text", fecha}}}});
    });
    return {{"recenttracks", {{"track", pistas}, {"@attr", pagina(d, filas.size(), limite, pag)}}}};
}

// Counts first and pages afterwards, so ranks and totals refer to the full list for the period.
// The period runs back from the present moment, not from the last play, so the same data can give
// shorter lists as time goes by.
json top(const Datos& d, const Pedido& p, const std::string& metodo, const std::string& base) {
    const int limite = std::clamp(entero(p, "limit", 50), 1, 1000);
    const int pag = std::max(1, entero(p, "page", 1));
    const double ahora = static_cast<double>(std::time(nullptr));
    const double desde = ahora - segundos_de(p.param("period"));
    json filas = json::array();
    std::size_t total = 0;
    if (metodo == "user.gettopalbums") {
        // 1e12 lies far beyond any current Unix time and serves as an open end.
        const auto c = contar(d, desde, 1e12, por_album);
        total = c.size();
        recorrer(total, limite, pag, [&](std::size_t i) {
            const Album& a = d.albumes[c[i].first];
            const Artista& ar = d.artistas[a.artista];
            filas.push_back({{"artist",
                              {{"url", url_lastfm(ar.nombre)},
                               {"name", ar.nombre},
                               {"mbid", mbid_artista(ar)}}},
                             {"image", imagenes_lastfm(base, a)},
                             {"mbid", mbid_album(a)},
                             {"url", url_lastfm(ar.nombre + "/" + a.titulo)},
                             {"playcount", n(c[i].second)},
                             {"@attr", {{"rank", n(static_cast<long long>(i) + 1)}}},
                             {"name", a.titulo}});
        });
        return {{"topalbums", {{"album", filas}, {"@attr", pagina(d, total, limite, pag)}}}};
    }
    if (metodo == "user.gettopartists") {
        const auto c = contar(d, desde, 1e12, por_artista);
        total = c.size();
        recorrer(total, limite, pag, [&](std::size_t i) {
            const Artista& ar = d.artistas[c[i].first];
            json img = json::array();
            // Artists get the same picture at every size, and one size more than albums have,
            // "mega".
            for (const char* tam : {"small", "medium", "large", "extralarge", "mega"})
                img.push_back({{"size", tam},
                               {"#text",
                                "https://lastfm.freetls.fastly.net/i/u/34s/"
                                "2a96cbd8b46e442fc41c2b86b821562f.png"}});
            filas.push_back({{"streamable", "0"},
                             {"image", img},
                             {"mbid", mbid_artista(ar)},
                             {"url", url_lastfm(ar.nombre)},
                             {"playcount", n(c[i].second)},
                             {"@attr", {{"rank", n(static_cast<long long>(i) + 1)}}},
                             {"name", ar.nombre}});
        });
        return {{"topartists", {{"artist", filas}, {"@attr", pagina(d, total, limite, pag)}}}};
    }
    // Any method other than the two tested above ends up here, so lastfm must let only known top
    // list methods through.
    const auto c = contar(d, desde, 1e12, por_tema);
    total = c.size();
    recorrer(total, limite, pag, [&](std::size_t i) {
        // The key is the pair made by por_tema: first is the album, second the track's position
        // within it.
        const Album& a = d.albumes[c[i].first.first];
        const Artista& ar = d.artistas[a.artista];
        const std::string& nombre = a.temas[c[i].first.second];
        filas.push_back(
            {{"streamable", {{"fulltrack", "0"}, {"#text", "0"}}},
             {"mbid", ""},
             {"name", nombre},
             {"image", imagenes_lastfm(base, a)},
             {"artist",
              {{"url", url_lastfm(ar.nombre)}, {"name", ar.nombre}, {"mbid", mbid_artista(ar)}}},
             {"url", url_lastfm(ar.nombre + "/_/" + nombre)},
             {"duration", "214"},
             {"@attr", {{"rank", n(static_cast<long long>(i) + 1)}}},
             {"playcount", n(c[i].second)}});
    });
    return {{"toptracks", {{"track", filas}, {"@attr", pagina(d, total, limite, pag)}}}};
}

// Weeks end on a Sunday noon (UTC), like Last.fm's chart weeks; 80 of them, oldest first.
json semanas(const Datos& d) {
    const double ahora = static_cast<double>(std::time(nullptr));
    const double ancla = 3 * 86400 + 12 * 3600;  // 1970-01-04 (a Sunday) 12:00
    // Takes the last Sunday noon that is not after now. With now at 1000000, the anchor is 302400
    // and (1000000 - 302400) / 604800 is 1.15, so one whole week is added and the result is
    // 907200. The week still running is therefore not listed.
    const double ultimo = ancla + std::floor((ahora - ancla) / SEMANA) * SEMANA;
    json charts = json::array();
    // k counts how many weeks back a chart starts: 80 comes first, and 1 ends exactly at ultimo.
    // Each chart's "to" equals the next one's "from", which fits the excluded end in contar.
    for (int k = 80; k >= 1; --k) {
        const double hasta = ultimo - (k - 1) * SEMANA;
        charts.push_back({{"#text", ""},
                          {"from", n(static_cast<long long>(hasta - SEMANA))},
                          {"to", n(static_cast<long long>(hasta))}});
    }
    return {{"weeklychartlist", {{"chart", charts}, {"@attr", {{"user", d.usuario}}}}}};
}

// Expects the from and to of a chart listed by semanas. A missing or unreadable bound reads as 0,
// so without "to" the chart comes out empty. The reply carries the whole chart, with no paging.
json semanal(const Datos& d, const Pedido& p, bool de_artistas) {
    const double desde = entero(p, "from", 0), hasta = entero(p, "to", 0);
    // The bounds go back as the text received, not as the numbers parsed from it.
    const json attr = {{"user", d.usuario}, {"from", p.param("from")}, {"to", p.param("to")}};
    json filas = json::array();
    if (de_artistas) {
        const auto c = contar(d, desde, hasta, por_artista);
        for (std::size_t i = 0; i < c.size(); ++i) {
            const Artista& ar = d.artistas[c[i].first];
            filas.push_back({{"name", ar.nombre},
                             {"mbid", mbid_artista(ar)},
                             {"playcount", n(c[i].second)},
                             {"url", url_lastfm(ar.nombre)},
                             {"@attr", {{"rank", n(static_cast<long long>(i) + 1)}}}});
        }
        return {{"weeklyartistchart", {{"artist", filas}, {"@attr", attr}}}};
    }
    const auto c = contar(d, desde, hasta, por_album);
    for (std::size_t i = 0; i < c.size(); ++i) {
        const Album& a = d.albumes[c[i].first];
        const Artista& ar = d.artistas[a.artista];
        filas.push_back({{"artist", {{"mbid", mbid_artista(ar)}, {"#text", ar.nombre}}},
                         {"mbid", mbid_album(a)},
                         {"url", url_lastfm(ar.nombre + "/" + a.titulo)},
                         {"name", a.titulo},
                         {"@attr", {{"rank", n(static_cast<long long>(i) + 1)}}},
                         {"playcount", n(c[i].second)}});
    }
    return {{"weeklyalbumchart", {{"album", filas}, {"@attr", attr}}}};
}

// Compares both names through plano, so a match need not be letter for letter. The first artist in
// data order wins, and the result points into d, or is null when no name matches.
const Artista* artista_llamado(const Datos& d, const std::string& nombre) {
    for (const Artista& a : d.artistas)
        if (plano(a.nombre) == plano(nombre)) return &a;
    return nullptr;
}

json etiquetas(const Artista& a) {
    json tags = json::array();
    for (const auto& [nombre, cuenta] : a.tags)
        tags.push_back({{"name", nombre},
                        {"count", n(cuenta)},
                        {"url", "https://www.last.fm/tag/" + http::codificar(nombre)}});
    return {{"toptags", {{"tag", tags}, {"@attr", {{"artist", a.nombre}}}}}};
}

// Lists the artist's albums in stored order, all on one page whatever limit or page was asked for.
// Here playcount goes out as a JSON number, while the user's top lists send it as text.
json albumes_de(const Datos& d, const Artista& a, const std::string& base) {
    json filas = json::array();
    for (std::size_t i : a.albumes) {
        const Album& b = d.albumes[i];
        filas.push_back(
            {{"name", b.titulo},
             {"playcount", 1000 * b.reproducciones},
             {"mbid", mbid_album(b)},
             {"url", url_lastfm(a.nombre + "/" + b.titulo)},
             {"artist",
              {{"name", a.nombre}, {"mbid", mbid_artista(a)}, {"url", url_lastfm(a.nombre)}}},
             {"image", imagenes_lastfm(base, b)}});
    }
    return {{"topalbums",
             {{"album", filas},
              {"@attr",
               {{"artist", a.nombre},
                {"page", "1"},
                {"perPage", "50"},
                {"totalPages", "1"},
                {"total", n(static_cast<long long>(filas.size()))}}}}}};
}

}  // namespace

Respuesta lastfm(const Datos& d, const Pedido& p, const std::optional<Tema>& sonando,
                 const std::string& base) {
    if (p.ruta != "/2.0/" && p.ruta != "/2.0") return en_json(error(3, "Invalid Method"), 404);
    // The key only has to be present; its value is not compared with anything.
    if (p.param("api_key").empty())
        return en_json(error(10, "Invalid API key - You must be granted a valid key by last.fm"),
                       403);
    const std::string metodo = p.param("method");
    // Artist methods are settled before the user check, so they need no "user" parameter. The
    // artist is looked up before the method is known to exist: an unknown artist gives error 6
    // even when the method is unknown too.
    if (metodo.rfind("artist.", 0) == 0) {
        const Artista* a = artista_llamado(d, p.param("artist"));
        if (!a) return en_json(error(6, "The artist you supplied could not be found"), 404);
        if (metodo == "artist.gettoptags") return en_json(etiquetas(*a));
        if (metodo == "artist.gettopalbums") return en_json(albumes_de(d, *a, base));
        return en_json(error(3, "Invalid Method - No method with that name in this package"), 400);
    }
    // Each method from here on needs the sample user's name, compared through plano. A wrong user
    // is therefore reported before an unknown method.
    if (plano(p.param("user")) != plano(d.usuario)) return en_json(error(6, "User not found"), 404);
    if (metodo == "user.getrecenttracks") return en_json(recientes(d, p, sonando, base));
    if (metodo == "user.gettopalbums" || metodo == "user.gettopartists" ||
        metodo == "user.gettoptracks")
        return en_json(top(d, p, metodo, base));
    if (metodo == "user.getweeklychartlist") return en_json(semanas(d));
    if (metodo == "user.getweeklyartistchart") return en_json(semanal(d, p, true));
    if (metodo == "user.getweeklyalbumchart") return en_json(semanal(d, p, false));
    if (metodo == "user.getinfo") {
        // The account was registered registrado_dias whole days before inicio: 10 days put it
        // 864000 seconds earlier. The reply gives this value twice, as text in "unixtime" and as a
        // number in "#text".
        const long long registro =
            static_cast<long long>(d.inicio) - static_cast<long long>(d.registrado_dias) * 86400;
        return en_json({{"user",
                         {{"name", d.usuario},
                          {"age", "0"},
                          {"subscriber", "0"},
                          {"realname", ""},
                          {"bootstrap", "0"},
                          {"playcount", n(static_cast<long long>(d.escuchas.size()))},
                          {"artist_count", n(static_cast<long long>(d.artistas.size()))},
                          {"playlists", "0"},
                          {"image", json::array()},
                          {"registered", {{"unixtime", n(registro)}, {"#text", registro}}},
                          {"country", "Argentina"},
                          {"url", "https://www.last.fm/user/" + d.usuario},
                          {"type", "user"}}}});
    }
    return en_json(error(3, "Invalid Method - No method with that name in this package"), 400);
}

}  // namespace mundo
