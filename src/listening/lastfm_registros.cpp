// JSON form of the listening-data records, as stored in the tops cache.
#include "listening/lastfm_interno.hpp"

namespace lastfm_datos {

namespace {

// Cached members of a wrong type read as empty, so a damaged entry cannot crash a reader.
std::string txt(const Json& j, const char* k) {
    return _texto(j, k);
}

// Takes any JSON number and drops a fraction (3.9 reads as 3). A number kept as text reads as 0,
// unlike in _entero, since to_json below writes these members as numbers.
long long num(const Json& j, const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_number() ? it->get<long long>() : 0;
}

// Without this check a bare string or number in the cache would turn into a blank record, because
// the two readers above give empty values for what they do not find. The throw lets en_cache drop
// the whole list and have it fetched again.
void exigir_objeto(const Json& j) {
    if (!j.is_object()) throw std::runtime_error("registro no válido en la caché");
}

}  // namespace

void to_json(Json& j, const ItemDisco& x) {
    j = Json{{"artista", x.artista},
             {"album", x.album},
             {"reproducciones", x.reproducciones},
             {"arte", x.arte}};
}
void from_json(const Json& j, ItemDisco& x) {
    exigir_objeto(j);
    x = {txt(j, "artista"), txt(j, "album"), num(j, "reproducciones"), txt(j, "arte")};
}

void to_json(Json& j, const ItemBanda& x) {
    j = Json{{"artista", x.artista}, {"reproducciones", x.reproducciones}, {"arte", x.arte}};
}
void from_json(const Json& j, ItemBanda& x) {
    exigir_objeto(j);
    x = {txt(j, "artista"), num(j, "reproducciones"), txt(j, "arte")};
}

void to_json(Json& j, const ItemEstilo& x) {
    j = Json{{"estilo", x.estilo}, {"peso", x.peso}};
}
void from_json(const Json& j, ItemEstilo& x) {
    exigir_objeto(j);
    auto p = j.find("peso");
    x = {txt(j, "estilo"), p != j.end() && p->is_number() ? p->get<double>() : 0.0};
}

void to_json(Json& j, const ItemNuevo& x) {
    j = Json{{"artista", x.artista}};
    // An item without an album leaves the key out, and from_json reads the missing key back as an
    // empty string.
    if (!x.album.empty()) j["album"] = x.album;
    j["reproducciones"] = x.reproducciones;
    j["desde"] = x.desde;
    j["arte"] = x.arte;
}
void from_json(const Json& j, ItemNuevo& x) {
    exigir_objeto(j);
    x = {txt(j, "artista"), txt(j, "album"), num(j, "reproducciones"), num(j, "desde"),
         txt(j, "arte")};
}

void to_json(Json& j, const Horarios& x) {
    Json franjas = Json::array();
    for (const auto& f : x.franjas)
        franjas.push_back(Json{{"hora", f.hora}, {"temas", f.temas}, {"porcentaje", f.porcentaje}});
    j = Json{{"franjas", franjas}, {"total", x.total}};
    // An unset start is written as null, which from_json does not take for a number and so leaves
    // unset.
    j["desde"] = x.desde ? Json(*x.desde) : Json(nullptr);
}
void from_json(const Json& j, Horarios& x) {
    exigir_objeto(j);
    // Cleared first because the loop appends to franjas: a record that already held rows would
    // otherwise keep them.
    x = {};
    for (const auto& f : _lista(j.value("franjas", Json::array()))) {
        // One row that is not an object rejects the whole record.
        exigir_objeto(f);
        x.franjas.push_back({static_cast<int>(num(f, "hora")), num(f, "temas"),
                             static_cast<int>(num(f, "porcentaje"))});
    }
    x.total = num(j, "total");
    auto d = j.find("desde");
    if (d != j.end() && d->is_number()) x.desde = d->get<long long>();
}

}  // namespace lastfm_datos
