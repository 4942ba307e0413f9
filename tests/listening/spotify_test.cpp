// Spotify source: PKCE, the loopback listener, the whole sign-in against a fake authorization
// server, the access token and the Web API readings.
#include "listening/spotify.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "desktop/proteccion.hpp"
#include "listening/spotify_escucha.hpp"
#include "net/http.hpp"
#include "support/reloj_falso.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::HasSubstr;

// Exercises the Spotify source from end to end on this machine: a fake service plays the
// authorization server and the Web API, while the sign-in's own listener is the real one on a
// loopback port. In the sign-in tests a callback stands in for the browser: it receives the
// authorization address, takes the redirect address and state from it, and sends the code back
// from another thread while the sign-in waits. The reading tests start from a stored refresh token
// and look at the requests the fake service recorded. The access token is shared by the whole
// process, so those tests forget it before and after each run.
const std::string URL_SEGURO = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// A free loopback port for one listener (the product always uses PUERTO).
// The token endpoint answers with this status and recorded reply.
void token_de(prueba::ServicioFalso& falso, const std::string& archivo, int estado = 200) {
    // Bound to POST, so a token request sent with another method does not get this reply.
    falso.responder("/api/token", estado, prueba::fixture(archivo), {}, "POST");
}

// Port 0, left by the zeroed address, asks the system for a free port; getsockname then reads
// which one it gave. The socket is closed before returning so that the listener under test can
// bind that port.
int puerto_libre() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo);
    ::close(s);
    return ntohs(a.sin_port);
}

// Undoes form encoding: "a%2Bb+c" becomes "a+b c". A '%' without two characters after it is copied
// as it stands, while two characters that do not start a hexadecimal number make stoi throw.
std::string decodificar(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            r += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Steps over the two digits; the loop's own increment steps over the '%'.
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// The query of an address as ordered (name, value) pairs.
http::Pares consulta_de(const std::string& direccion) {
    http::Pares pares;
    auto q = direccion.find('?');
    if (q == std::string::npos) return pares;
    std::string resto = direccion.substr(q + 1);
    std::size_t desde = 0;
    // The `<=` lets an empty last piece through, so "a=1&" gives two pairs, the second with an
    // empty name.
    while (desde <= resto.size()) {
        auto hasta = resto.find('&', desde);
        // On the last pair `hasta` is npos, and the huge length that results is cut by substr to
        // the end of the text.
        std::string par = resto.substr(desde, hasta - desde);
        auto igual = par.find('=');
        // Without '=' the whole piece is the name and the value is empty. Decoding comes after the
        // split, so an encoded '&' or '=' inside a value does not break the pair.
        pares.emplace_back(decodificar(par.substr(0, igual)),
                           igual == std::string::npos ? "" : decodificar(par.substr(igual + 1)));
        if (hasta == std::string::npos) break;
        desde = hasta + 1;
    }
    return pares;
}

// The first pair of that name wins. An absent name and an empty value both give an empty text, so
// use it where the two need no telling apart.
std::string valor(const http::Pares& pares, const std::string& nombre) {
    for (const auto& [k, v] : pares)
        if (k == nombre) return v;
    return "";
}

// Works out the challenge with OpenSSL directly, apart from the code under test, so the two can be
// compared.
std::string sha256_url(const std::string& s) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d);
    // The 32 bytes of the digest become 44 characters plus a closing zero, which fit in 64. Taking
    // off the one '=' of padding leaves the 43 characters of a challenge.
    unsigned char b[64];
    int n = EVP_EncodeBlock(b, d, sizeof d);
    std::string r(reinterpret_cast<char*>(b), static_cast<std::size_t>(n));
    while (!r.empty() && r.back() == '=') r.pop_back();
    // Standard Base64 uses '+' and '/', which have a meaning of their own in an address; the
    // URL-safe alphabet has '-' and '_' in their place.
    for (char& c : r) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return r;
}

// ---- PKCE ----------------------------------------------------------------------------------

TEST(SpotifyPkce, VerifierHas86UrlSafeCharactersAndChallenge43) {
    std::set<std::string> vistos;
    for (int i = 0; i < 20; ++i) {
        std::string v = spotify::verificador();
        // 86 characters is the length of 64 bytes in Base64 without padding, and the 43 of the
        // challenge that of the 32 bytes of a SHA-256.
        EXPECT_EQ(v.size(), 86u);
        EXPECT_EQ(v.find_first_not_of(URL_SEGURO), std::string::npos) << v;
        std::string d = spotify::desafio(v);
        EXPECT_EQ(d.size(), 43u);
        EXPECT_EQ(d.find_first_not_of(URL_SEGURO), std::string::npos) << d;
        vistos.insert(v);
    }
    EXPECT_EQ(vistos.size(), 20u) << "verifiers come from a secure random source";
}

TEST(SpotifyPkce, ChallengeIsTheUrlSafeSha256OfTheVerifier) {
    // The example pair of RFC 7636, appendix B.
    EXPECT_EQ(spotify::desafio("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(SpotifyPeriodos, MapToTimeRanges) {
    // The last three rows show the fallback: a period with no range of its own, the empty one
    // included, reads as medium_term.
    const std::map<std::string, std::string> casos = {
        {"1month", "short_term"}, {"6month", "medium_term"}, {"overall", "long_term"},
        {"7day", "medium_term"},  {"3month", "medium_term"}, {"", "medium_term"}};
    for (const auto& [periodo, rango] : casos) EXPECT_EQ(spotify::rango(periodo), rango) << periodo;
}

// ---- Loopback listener ---------------------------------------------------------------------

// A local client holding a connection to the listener: idle, or sending the start of a request
// one byte every `cada` (and never its end) until the listener closes it or `tope` passes.
class ClienteLento {
  public:
    // With `cada` at zero the client only connects and keeps the connection open, with no thread.
    // Otherwise a thread drips the request, and the destructor waits for that thread.
    ClienteLento(int puerto, std::chrono::milliseconds cada, std::chrono::milliseconds tope)
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(puerto));
        conectado_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (!conectado_ || cada.count() == 0) return;
        hilo_ = std::thread([this, cada, tope] {
            // One finished request line and one header, but no blank line, so the listener can
            // never take the request as complete.
            const std::string goteo = "GET /callback?code=lento HTTP/1.1\r\nX-Relleno: aaaaaaa\r\n";
            auto inicio = std::chrono::steady_clock::now();
            for (std::size_t i = 0; std::chrono::steady_clock::now() - inicio < tope; ++i) {
                // After the 55 characters of the text, the index goes round the nine that precede
                // the final line break, ": aaaaaaa". At i = 55 it is 55 - 11 + 1 = 45, the space
                // after the colon. The line break is left out of the round, so the header grows
                // without ever ending.
                char c = goteo[i < goteo.size() ? i : goteo.size() - 11 + i % 9];
                // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
                // signal that would end the test program. The first write after the other side
                // closes can still succeed, so the reading side is looked at as well.
                if (::send(fd_, &c, 1, MSG_NOSIGNAL) != 1 || cerrado_por_el_otro()) {
                    cortado_ = std::chrono::steady_clock::now() - inicio;
                    return;
                }
                std::this_thread::sleep_for(cada);
            }
        });
    }
    ~ClienteLento() {
        // Joined before the descriptor is closed, since the thread is still using it; closed
        // first, its number could be given to another connection. This may take as long as `tope`
        // if the listener never cuts the client.
        if (hilo_.joinable()) hilo_.join();
        ::close(fd_);
    }
    bool conectado() const { return conectado_; }
    // How long the listener let it drip before closing it; nothing while it was never cut.
    std::optional<std::chrono::steady_clock::duration> cortado() {
        // Waits for the thread to end, which also makes it right to read cortado_ without a lock:
        // the thread writes it just before leaving.
        if (hilo_.joinable()) hilo_.join();
        return cortado_;
    }

  private:
    bool cerrado_por_el_otro() const {
        char c;
        // Looks without waiting. Zero bytes means the other side closed in order, EAGAIN or
        // EWOULDBLOCK that it is open with nothing to read, and any other error, such as a reset,
        // counts as closed.
        ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    int fd_;
    bool conectado_ = false;
    std::thread hilo_;
    std::optional<std::chrono::steady_clock::duration> cortado_;
};

// The state every listener below expects.
const std::string ESTADO = "st4te-de-la-prueba";

TEST(SpotifyEscucha, KeepsTheFirstCodeAndStopsListeningRightAfterIt) {
    int puerto = puerto_libre();
    // Listening starts in the constructor, so requests can follow at once.
    spotify::Escucha escucha(puerto, ESTADO);
    httplib::Client navegador("127.0.0.1", puerto);
    EXPECT_FALSE(escucha.codigo());

    // The browser's request for a page icon before the redirect.
    auto icono = navegador.Get("/favicon.ico");
    // A request without a code gets a normal page and does not end the listening, so a browser
    // that asks for its icon first can't spoil the sign-in.
    ASSERT_TRUE(icono);
    EXPECT_EQ(icono->status, 200);
    EXPECT_THAT(icono->body, HasSubstr("<h2>No llego el permiso.</h2>"));

    // Two codes in one address: the first one counts and the second is ignored.
    auto r =
        navegador.Get(("/callback?code=AQC-primero&state=" + ESTADO + "&code=segundo").c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_THAT(r->body, HasSubstr("<h2>Listo, ya podes volver a la app.</h2>"));
    EXPECT_THAT(r->body, HasSubstr("Segoe UI"));
    EXPECT_THAT(r->body, HasSubstr("#111"));
    EXPECT_THAT(r->body, HasSubstr("#eee"));
    EXPECT_THAT(r->body, HasSubstr("80px"));
    EXPECT_EQ(escucha.codigo(), "AQC-primero");

    // Nobody is listening any more: a later code cannot replace it.
    std::this_thread::sleep_for(100ms);
    // A false result means that no reply came at all. Even with the right state the request finds
    // nobody, and the code read next is still the first.
    EXPECT_FALSE(
        httplib::Client("127.0.0.1", puerto).Get(("/callback?code=otro&state=" + ESTADO).c_str()));
    EXPECT_EQ(escucha.codigo(), "AQC-primero");
    escucha.parar();
    // Stopping twice, and after the listener has already closed by itself, must do no harm.
    escucha.parar();
}

// A denial, an empty code, a missing or foreign state, and any method but GET: no permission.
TEST(SpotifyEscucha, WhatIsNoPermission) {
    // In the row with percent signs, %73 is the letter 's', so the state decodes to the right one
    // plus a zero byte. Only a comparison over the full length tells them apart; one that stops at
    // the first zero would accept it.
    const std::pair<std::string, std::string> casos[] = {
        {"GET", "/callback?error=access_denied&state=" + ESTADO},
        {"GET", "/callback?code=&state=" + ESTADO},
        {"GET", "/callback?code=abc"},
        {"GET", "/callback?code=abc&state="},
        {"GET", "/callback?code=abc&state=" + ESTADO + "x"},
        {"GET", "/callback?code=abc&state=%73t4te-de-la-prueba%00"},
        {"HEAD", "/callback?code=abc&state=" + ESTADO},
        {"POST", "/callback?code=abc&state=" + ESTADO},
    };
    int puerto = puerto_libre();
    spotify::Escucha escucha(puerto, ESTADO);
    for (const auto& [metodo, ruta] : casos) {
        // A new client for each request, while the same listener goes through the whole table: a
        // refusal must leave it open for the good request at the end.
        httplib::Client cliente("127.0.0.1", puerto);
        auto r = metodo == "GET"    ? cliente.Get(ruta.c_str())
                 : metodo == "HEAD" ? cliente.Head(ruta.c_str())
                                    : cliente.Post(ruta.c_str(), "", "text/plain");
        ASSERT_TRUE(r) << metodo << " " << ruta;
        if (metodo == "GET") {
            EXPECT_THAT(r->body, HasSubstr("No llego el permiso.")) << ruta;
        } else {
            // The status is what can be checked for both methods, since a reply to HEAD has no
            // body.
            EXPECT_EQ(r->status, 405) << metodo;
        }
        EXPECT_FALSE(escucha.codigo()) << metodo << " " << ruta;
    }
    // The state form-decoded as any parameter: the right one, percent-encoded, counts.
    auto r = httplib::Client("127.0.0.1", puerto).Get("/x?state=st4te%2Dde-la-prueba&code=a%2Bb");
    // The path here is "/x" and the state comes before the code: only the parameters decide.
    // "a%2Bb" is decoded to "a+b".
    ASSERT_TRUE(r);
    EXPECT_EQ(escucha.codigo(), "a+b");
}

// A client that drips its request is dropped at the request's deadline however it keeps
// sending, and one that says nothing as well; stopping does not wait for either.
TEST(SpotifyEscucha, SlowAndIdleClientsAreDroppedAtTheDeadline) {
    int puerto = puerto_libre();
    spotify::Escucha escucha(puerto, ESTADO, 600ms);
    ClienteLento goteo(puerto, 50ms, 5s);
    ClienteLento mudo(puerto, 0ms, 5s);
    ASSERT_TRUE(goteo.conectado() && mudo.conectado());
    // Waits until the dripping client is cut or gives up after its 5 s.
    const auto cortado = goteo.cortado();
    ASSERT_TRUE(cortado) << "the dripping client was never dropped";
    // The deadline is 600 ms for the whole request. The lower bound shows that the client was not
    // turned away at once; the upper one, that the bytes arriving every 50 ms do not start the
    // count again. If they did, the client would drip until its own 5 s limit and `cortado` would
    // be empty.
    EXPECT_GE(*cortado, 500ms);
    EXPECT_LT(*cortado, 1500ms);

    // This client has used about 100 ms of its 600 when the listener is stopped. A stop that
    // waited for its deadline would take some 500 ms more and miss the 300 ms limit.
    ClienteLento otro(puerto, 50ms, 5s);
    std::this_thread::sleep_for(100ms);
    auto inicio = std::chrono::steady_clock::now();
    escucha.parar();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 300ms);
    EXPECT_TRUE(otro.cortado());
}

// More connections than the listener holds at once: the oldest go, the newest (the browser's)
// is served.
TEST(SpotifyEscucha, AFloodOfConnectionsDoesNotShutOutTheBrowser) {
    int puerto = puerto_libre();
    spotify::Escucha escucha(puerto, ESTADO);
    // Held by pointer because a client can be neither copied nor moved: its thread keeps the
    // object's address. They stay connected until the test ends.
    std::vector<std::unique_ptr<ClienteLento>> mudos;
    for (std::size_t i = 0; i < 3 * spotify::MAX_CONEXIONES; ++i)
        mudos.push_back(std::make_unique<ClienteLento>(puerto, 0ms, 0ms));
    httplib::Client navegador("127.0.0.1", puerto);
    // If the newest connection were the one left out, the test fails after 2 s of silence instead
    // of waiting for longer.
    navegador.set_read_timeout(2, 0);
    auto r = navegador.Get(("/callback?code=AQC&state=" + ESTADO).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(escucha.codigo(), "AQC");
}

TEST(SpotifyEscucha, APortInUseFailsAndStoppingFreesIt) {
    int puerto = puerto_libre();
    {
        spotify::Escucha primera(puerto, ESTADO);
        // The second listener is built while the first still holds the port, and the failure has
        // to come from the constructor. Leaving the block destroys the first, and the same port
        // then works again.
        EXPECT_THROW(spotify::Escucha segunda(puerto, ESTADO), std::runtime_error);
    }
    EXPECT_NO_THROW(spotify::Escucha otra_vez(puerto, ESTADO));
}

// ---- Sign-in -------------------------------------------------------------------------------

class SpotifyEntrada : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        falso.apuntar_servicios();
        op.puerto = puerto_libre();
        // `espera` is how long the sign-in waits for a code, `intervalo` how often it looks for
        // one. The short interval keeps the tests quick.
        op.espera = 5s;
        op.intervalo = 10ms;
    }
    void TearDown() override {
        // Destroying a thread that was never joined ends the whole program, so this is needed even
        // when the test has already failed.
        if (navegador.joinable()) navegador.join();
    }

    // Plays the browser: follows the redirect address of the authorization page with `pedido`
    // appended, then asks for the page icon as browsers do.
    void navegador_que_pide(const std::string& pedido) {
        // The request goes out from its own thread so that the callback returns to the sign-in,
        // which can then wait for the code. The address is kept for tests that check it later.
        op.abrir_navegador = [this, pedido](const std::string& direccion) {
            autorizacion = direccion;
            const auto consulta = consulta_de(direccion);
            const std::string vuelta = valor(consulta, "redirect_uri");
            const std::string estado = valor(consulta, "state");
            // Captures copies, since the address and the values taken from it are gone once the
            // callback returns.
            navegador = std::thread([vuelta, estado, pedido] {
                std::this_thread::sleep_for(50ms);
                try {
                    // `pedido` has to start with '?', because the state is joined to it with '&'.
                    // Network errors are caught since an exception that leaves a thread ends the
                    // program.
                    http::get(vuelta + pedido + "&state=" + estado);
                    // The sign-in may already have closed the listener by now.
                    http::get(vuelta.substr(0, vuelta.find("/callback")) + "/favicon.ico");
                } catch (const http::ErrorDeRed&) {
                }
            });
        };
    }

    // Keeps the order in which the service recorded them, and leaves out requests to other paths.
    std::vector<prueba::Peticion> pedidos_de_token() const {
        std::vector<prueba::Peticion> salida;
        for (const auto& p : falso.peticiones())
            if (p.ruta == "/api/token") salida.push_back(p);
        return salida;
    }

    prueba::ServicioFalso falso;
    spotify::OpcionesEntrada op;
    std::thread navegador;
    std::string autorizacion;
};

// Follows one sign-in through its two halves: the address opened in the browser, and the exchange
// of the code for tokens.
TEST_F(SpotifyEntrada, WholeSignInReturnsTheRefreshToken) {
    token_de(falso, "spotify/token_authorization_code.json");
    navegador_que_pide("?code=AQDcodigo-de-prueba");

    std::string refresh = spotify::entrar("mi-client-id", op);
    EXPECT_EQ(refresh, json::parse(prueba::fixture("spotify/token_authorization_code.json"))
                           .at("refresh_token")
                           .get<std::string>());

    // The authorization page: its parameters in order, then a random state (32 bytes in URL-safe
    // Base64), new at each sign-in.
    EXPECT_EQ(autorizacion.substr(0, autorizacion.find('?')), falso.base() + "/authorize");
    auto consulta = consulta_de(autorizacion);
    // Must hold before positions 4 and 6 are read below; a shorter query stops the test here.
    ASSERT_EQ(consulta.size(), 7u);
    const std::string redireccion = "http://127.0.0.1:" + std::to_string(op.puerto) + "/callback";
    // The challenge and the state are new at each sign-in, so their values are taken from the
    // query itself: this comparison fixes only their names and places. The state's form is checked
    // just below, and the challenge against the verifier further on.
    const std::vector<std::pair<std::string, std::string>> esperados = {
        {"client_id", "mi-client-id"},
        {"response_type", "code"},
        {"redirect_uri", redireccion},
        {"code_challenge_method", "S256"},
        {"code_challenge", consulta[4].second},
        {"scope", "user-top-read user-read-currently-playing"},
        {"state", consulta[6].second}};
    EXPECT_EQ(consulta, esperados);
    EXPECT_EQ(consulta[6].second.size(), 43u);
    EXPECT_EQ(consulta[6].second.find_first_not_of(URL_SEGURO), std::string::npos);
    EXPECT_NE(spotify::estado_nuevo(), spotify::estado_nuevo());

    // The exchange: one POST whose verifier matches the challenge sent to the browser.
    auto pedidos = pedidos_de_token();
    ASSERT_EQ(pedidos.size(), 1u);
    auto form = pedidos[0].formulario();
    ASSERT_EQ(form.size(), 5u);
    EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"grant_type", "authorization_code"}));
    // The redirect address goes out again with the code and has to equal the one in the
    // authorization request, as OAuth demands.
    EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"code", "AQDcodigo-de-prueba"}));
    EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"redirect_uri", redireccion}));
    EXPECT_EQ(form[3], (std::pair<std::string, std::string>{"client_id", "mi-client-id"}));
    EXPECT_EQ(form[4].first, "code_verifier");
    EXPECT_EQ(form[4].second.size(), 86u);
    // Ties both halves together: the server holds the challenge from the first request and can
    // check that whoever brings the code also has the verifier behind it.
    EXPECT_EQ(sha256_url(form[4].second), consulta[4].second);
    EXPECT_THAT(pedidos[0].cabecera("User-Agent"), ::testing::Not(HasSubstr("Fondalia")));
}

// The port is part of the redirect address, which Spotify compares with the one registered for the
// application, so a change of the default would break existing registrations.
TEST_F(SpotifyEntrada, TheProductListensOnPort8888) {
    EXPECT_EQ(spotify::OpcionesEntrada{}.puerto, 8888);
    EXPECT_EQ(spotify::redireccion(), "http://127.0.0.1:8888/callback");
    EXPECT_EQ(valor(consulta_de(spotify::direccion_autorizacion("id", "x", "e")), "redirect_uri"),
              "http://127.0.0.1:8888/callback");
}

TEST_F(SpotifyEntrada, NoCodeWithinTheWaitFails) {
    op.espera = 400ms;
    navegador_que_pide("?error=access_denied");
    auto inicio = std::chrono::steady_clock::now();
    try {
        spotify::entrar("id", op);
        FAIL() << "sign-in without a code must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No llego el permiso de Spotify (se agoto la espera).");
    }
    // The wait runs to its end because a denial is no code: the listener answers it and goes on
    // listening.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 400ms)
        << "a denial ends the sign-in only when the wait is over";
    // With no code there is nothing to exchange, so the token endpoint must not be asked.
    EXPECT_TRUE(pedidos_de_token().empty());
    // The listener is down once the sign-in returns.
    EXPECT_FALSE(httplib::Client("127.0.0.1", op.puerto).Get("/callback?code=tarde"));
}

TEST_F(SpotifyEntrada, ExchangeFailures) {
    struct Caso {
        int estado;
        std::string archivo;
        std::string mensaje;  // empty: any failure text
    };
    // The first row succeeds with a reply that has no refresh token, which gets a message of its
    // own. The last has a body that would be good with status 200: the status has to be looked at
    // before the body.
    const Caso casos[] = {
        {200, "spotify/token_refresh.json", "Spotify no devolvio el permiso permanente."},
        {400, "spotify/token_error_invalid_client.json", ""},
        {500, "spotify/token_authorization_code.json", ""},
    };
    for (const auto& c : casos) {
        token_de(falso, c.archivo, c.estado);
        navegador_que_pide("?code=abc");
        try {
            spotify::entrar("id", op);
            ADD_FAILURE() << c.archivo << " must fail";
        } catch (const std::runtime_error& e) {
            if (!c.mensaje.empty()) {
                EXPECT_EQ(e.what(), c.mensaje);
            }
            // For the HTTP failures the text has to carry the status, here 400 or 500, whatever
            // the rest says.
            if (c.estado >= 400) {
                EXPECT_THAT(e.what(), HasSubstr(std::to_string(c.estado)));
            }
        }
        // Needed before the next round: giving a new thread to a variable whose old one is still
        // joinable ends the program.
        navegador.join();
    }
}

TEST_F(SpotifyEntrada, ABodyThatIsNotJsonFails) {
    falso.responder("/api/token", 200, "<html>proxy</html>", {}, "POST");
    navegador_que_pide("?code=abc");
    // The JSON library's own parse error does not derive from std::runtime_error, so the sign-in
    // has to turn it into one for its callers.
    EXPECT_THROW(spotify::entrar("id", op), std::runtime_error);
}

TEST_F(SpotifyEntrada, APortInUseFailsBeforeTheBrowserOpens) {
    // Holds the port during the test, so the sign-in's own listener can't start. Opening the
    // browser first would send the user's permission to another program's listener.
    spotify::Escucha ocupado(op.puerto, ESTADO);
    bool abierto = false;
    op.abrir_navegador = [&](const std::string&) { abierto = true; };
    EXPECT_THROW(spotify::entrar("id", op), std::runtime_error);
    EXPECT_FALSE(abierto);
}

// ---- Hostile neighbours of the sign-in -----------------------------------------------------

class SpotifyEntradaHostil : public SpotifyEntrada {
  protected:
    void TearDown() override {
        // The slow clients go first; destroying each one waits until its thread has been cut or
        // has reached its limit.
        lentos.clear();
        SpotifyEntrada::TearDown();
    }
    // The browser's redirect with the sign-in's own `state` and `extra` after it.
    static std::string vuelta_de(const std::string& autorizacion, const std::string& extra) {
        auto consulta = consulta_de(autorizacion);
        // The state comes first so that `extra` can be empty or add parameters that start with
        // '&'.
        return valor(consulta, "redirect_uri") + "?state=" + valor(consulta, "state") + extra;
    }
    // Before the browser answers, `goteos` clients drip a request and `inactivos` sit idle.
    void vecinos(int goteos, int inactivos, std::chrono::milliseconds tope) {
        // Each client sends a byte every 200 ms, so its request would go on until `tope` if nobody
        // cut it.
        for (int i = 0; i < goteos; ++i)
            lentos.push_back(std::make_unique<ClienteLento>(op.puerto, 200ms, tope));
        for (int i = 0; i < inactivos; ++i)
            lentos.push_back(std::make_unique<ClienteLento>(op.puerto, 0ms, tope));
        for (const auto& l : lentos) ASSERT_TRUE(l->conectado());
        // Gives the listener time to accept these connections before the browser's one arrives
        // behind them.
        std::this_thread::sleep_for(100ms);
    }
    std::vector<std::unique_ptr<ClienteLento>> lentos;
};

// Clients that drip a request byte by byte, or connect and say nothing, hold the listener no
// longer than a request's deadline: the browser's redirect is served beside them at once.
TEST_F(SpotifyEntradaHostil, TheRedirectIsServedBesideSlowAndIdleClients) {
    token_de(falso, "spotify/token_authorization_code.json");
    // Much longer than the 2 s allowed below, so a redirect held up by its neighbours shows as a
    // slow sign-in and not as a wait that ran out.
    op.espera = 10s;
    op.abrir_navegador = [this](const std::string& direccion) {
        vecinos(5, 200, 8s);
        // Started only after the neighbours are connected, and with the full address already built
        // as a copy of its own.
        navegador = std::thread([vuelta = vuelta_de(direccion, "&code=AQD-del-navegador")] {
            try {
                http::get(vuelta);
            } catch (const http::ErrorDeRed&) {
            }
        });
    };
    auto inicio = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(spotify::entrar("id", op));
    auto duracion = std::chrono::steady_clock::now() - inicio;
    EXPECT_LT(duracion, 2s) << "5 dripping and 200 idle clients delayed the sign-in";
    auto pedidos = pedidos_de_token();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(valor(pedidos[0].formulario(), "code"), "AQD-del-navegador");
}

// Stopping the listener never waits for a client that is still sending: the sign-in ends at its
// limit whatever the clients do.
TEST_F(SpotifyEntradaHostil, TheSignInEndsAtItsLimitWhateverClientsDo) {
    op.espera = 1s;
    // Nobody sends the redirect here, so the only way out is the end of the wait.
    op.abrir_navegador = [this](const std::string&) { vecinos(5, 50, 8s); };
    auto inicio = std::chrono::steady_clock::now();
    EXPECT_THROW(spotify::entrar("id", op), std::runtime_error);
    auto duracion = std::chrono::steady_clock::now() - inicio;
    // One second of wait plus the 100 ms spent connecting the clients leaves about 400 ms for the
    // stop, while the clients could go on for 8 s.
    EXPECT_LT(duracion, 1500ms) << "the stop waited for a dripping client";
}

// Only a GET that carries the `state` sent with the authorization request counts; a forged or
// missing state, or another method, is no permission.
TEST_F(SpotifyEntradaHostil, OnlyAGetWithTheSignInsStateCounts) {
    struct Caso {
        std::string metodo;
        std::string estado;  // "*": the sign-in's own
        std::string que;
    };
    const Caso casos[] = {
        {"GET", "", "no state"},
        {"GET", "ajeno", "a state of someone else"},
        {"HEAD", "*", "a HEAD request"},
        {"POST", "*", "a POST request"},
    };
    // The endpoint would answer well, so a code accepted by mistake would complete the sign-in and
    // be noticed.
    token_de(falso, "spotify/token_authorization_code.json");
    for (const auto& c : casos) {
        op.espera = 500ms;
        op.abrir_navegador = [this, c](const std::string& direccion) {
            // The sign-in's state is new in each round, so "*" can be filled in only once the
            // address is known.
            std::string estado =
                c.estado == "*" ? valor(consulta_de(direccion), "state") : c.estado;
            navegador = std::thread([this, c, estado] {
                httplib::Client cliente("127.0.0.1", op.puerto);
                std::string ruta = "/callback?code=falso&state=" + estado;
                if (c.metodo == "HEAD") cliente.Head(ruta.c_str());
                if (c.metodo == "POST") cliente.Post(ruta.c_str(), "", "text/plain");
                if (c.metodo == "GET") cliente.Get(ruta.c_str());
            });
        };
        EXPECT_THROW(spotify::entrar("id", op), std::runtime_error) << c.que;
        // Joined before the check, so the request has surely ended, and before the next round
        // starts a new thread in the same variable.
        navegador.join();
        // The record is not cleared between rounds: none of the four cases may have reached the
        // exchange.
        EXPECT_TRUE(pedidos_de_token().empty()) << c.que << " was exchanged";
    }
}

// A second redirect, even within one look of the caller (0.3 s), never replaces the first code:
// the listener keeps the first and stops listening right after it.
TEST_F(SpotifyEntradaHostil, ALaterCodeNeverReplacesTheFirst) {
    token_de(falso, "spotify/token_authorization_code.json");
    // With a look every 300 ms, both redirects can arrive between two looks. Were the listener to
    // keep the latest code, the sign-in would find "segundo".
    op.intervalo = 300ms;
    // The outer optional tells whether the request was made, the result inside whether a reply
    // came.
    std::optional<httplib::Result> primero, segundo;
    op.abrir_navegador = [&](const std::string& direccion) {
        const std::string vuelta = vuelta_de(direccion, "");
        const std::string ruta = vuelta.substr(vuelta.find("/callback"));
        // `ruta` is copied because it belongs to the callback, which returns at once; the two
        // results live in the test and are taken by reference.
        navegador = std::thread([&, ruta] {
            std::this_thread::sleep_for(20ms);
            primero = httplib::Client("127.0.0.1", op.puerto).Get((ruta + "&code=primero").c_str());
            segundo = httplib::Client("127.0.0.1", op.puerto).Get((ruta + "&code=segundo").c_str());
        });
    };
    spotify::entrar("id", op);
    // Both results are written by that thread, so they may be read only after this.
    navegador.join();
    auto pedidos = pedidos_de_token();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(valor(pedidos[0].formulario(), "code"), "primero");
    ASSERT_TRUE(primero && *primero);
    EXPECT_THAT((*primero)->body, HasSubstr("Listo"));
    ASSERT_TRUE(segundo);
    // Either outcome is right: no reply at all, or a page that does not say the permission
    // arrived.
    EXPECT_FALSE(*segundo && (*segundo)->body.find("Listo") != std::string::npos)
        << "the second redirect was told all went well";
}

// ---- Access token and Web API readings -----------------------------------------------------

const char* const ACCESO_FIXTURE =
    "taHZ2SdB-bPA3FsK3D7ZN5npZS47cMy-IEySVEGttOhXmqaVAIo0ESvTCLjLBifhHOHOIuhFUKPW1WMDP7w6dj3MAZdWT8"
    "CLI2MkZaXbYLTeoDvXesf2eeiLYPBGdx8tIwQJKgV8XdnzH_DONk";

class SpotifyDatos : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        // The access token outlives a test, being kept for the process; without this, one left by
        // an earlier test would be used and the renewals counted here would be wrong.
        spotify::olvidar_acceso();
        falso.apuntar_servicios();
        token_de(falso, "spotify/token_refresh.json");
        cfg = Config{{"servicio", "spotify"},
                     {"spotify_client_id", "cid"},
                     {"spotify_refresh", "mi-refresh"}};
    }
    void TearDown() override { spotify::olvidar_acceso(); }

    void token_cuerpo(const std::string& cuerpo) {
        falso.responder("/api/token", 200, cuerpo, {}, "POST");
    }
    // /v1/me/top/artists answers the fixture, changed by `cambiar`.
    void artistas(std::function<void(json&)> cambiar = {}) {
        falso.en("/v1/me/top/artists", [=](const prueba::Peticion&) {
            // Read anew for each request, so a change made by `cambiar` starts from the recorded
            // reply and not from the last changed one.
            json j = json::parse(prueba::fixture("spotify/me_top_artists.json"));
            // An empty function means that the recorded reply goes out untouched.
            if (cambiar) cambiar(j);
            return prueba::Contestacion{200, j.dump()};
        });
    }
    size_t renovaciones() const { return falso.cuantas("/api/token"); }

    prueba::ServicioFalso falso;
    prueba::RelojFalso reloj;
    Config cfg;
};

TEST_F(SpotifyDatos, RenewsOnceFromTheStoredTokenAndReusesTheAccessToken) {
    falso.fixture("/v1/me", "spotify/me.json");
    // The stored token may be protected or in the clear, and both have to go out as the same
    // "mi-refresh".
    for (const std::string& guardado :
         {proteccion::proteger("mi-refresh"), std::string("mi-refresh")}) {
        // Both resets are needed: without the first the second form would never be renewed, and
        // without the second the requests of the first would still be counted.
        spotify::olvidar_acceso();
        falso.olvidar();
        cfg["spotify_refresh"] = guardado;
        EXPECT_EQ(spotify::quien_soy(cfg), "JM Wizzler");
        EXPECT_EQ(spotify::quien_soy(cfg), "JM Wizzler");
        ASSERT_EQ(renovaciones(), 1u);
        auto pedidos = falso.peticiones();
        // No client secret is sent: with PKCE the client's id is enough.
        const http::Pares form_esperado = {
            {"grant_type", "refresh_token"}, {"refresh_token", "mi-refresh"}, {"client_id", "cid"}};
        EXPECT_EQ(pedidos[0].formulario(), form_esperado);
        // One renewal and two readings; the second reading reuses the token. This also guards the
        // positions read below.
        ASSERT_EQ(pedidos.size(), 3u);
        for (int i : {1, 2}) {
            EXPECT_EQ(pedidos[i].ruta, "/v1/me");
            EXPECT_EQ(pedidos[i].cabecera("Authorization"),
                      std::string("Bearer ") + ACCESO_FIXTURE);
        }
        for (const auto& p : pedidos)
            EXPECT_THAT(p.cabecera("User-Agent"), ::testing::Not(HasSubstr("Fondalia")));
    }
}

// A process that comes to hold the token in the clear keeps it out of core dumps (a dump of the
// window held the plaintext token several times).
TEST_F(SpotifyDatos, AProcessHoldingTheTokenDumpsNoCore) {
    falso.fixture("/v1/me", "spotify/me.json");
    rlimit antes{};
    ::getrlimit(RLIMIT_CORE, &antes);
    // Starts from the most open settings, limit lifted and dumps allowed, so the two zeros found
    // afterwards can only come from the call in between.
    const rlimit abierto{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &abierto);
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);

    EXPECT_EQ(spotify::quien_soy(cfg), "JM Wizzler");
    rlimit ahora{};
    ::getrlimit(RLIMIT_CORE, &ahora);
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    // The two settings are checked apart because each covers a case: the process flag and the size
    // limit for the core file.
    EXPECT_EQ(ahora.rlim_cur, 0u);

    // The rest of the test program as it was.
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    ::setrlimit(RLIMIT_CORE, &antes);
}

// A stored permission that Spotify refuses (revoked, or one that no longer unprotects and goes
// out as it stands) says in words to sign in again.
TEST_F(SpotifyDatos, ARefusedStoredPermissionAsksToSignInAgain) {
    falso.fixture("/v1/me", "spotify/me.json");
    falso.responder("/api/token", 400,
                    R"({"error": "invalid_grant", "error_description": "Invalid refresh token"})",
                    {}, "POST");
    cfg["spotify_refresh"] = "AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAA-sin-clave";
    try {
        spotify::quien_soy(cfg);
        FAIL() << "a refused permission must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("vuelve a entrar con Spotify"));
        // The advice does not replace the cause: the status stays in the text.
        EXPECT_THAT(e.what(), HasSubstr("400"));
    }
}

// Spotify's reply to a renewal of a sign-in made with PKCE also carries a new refresh token;
// the access token is what counts.
TEST_F(SpotifyDatos, ARenewalReplyOfAPkceSignInGivesItsAccessToken) {
    token_de(falso, "spotify/token_refresh_pkce.json");
    falso.fixture("/v1/me", "spotify/me.json");
    EXPECT_EQ(spotify::quien_soy(cfg), "JM Wizzler");
    // The last request is the reading, so this shows which token the renewal left in use.
    EXPECT_EQ(
        falso.peticiones().back().cabecera("Authorization"),
        "Bearer 9Cysa896KySJLrEcasloD1Gufy9iSq7Wa-K2SbSKwK3rXfizi4GwIS2RCrBmCMsKfkTDm82ez9m47WZ8"
        "egFCuRPs4BgEHw");
}

TEST_F(SpotifyDatos, WithoutSignInEveryOperationFailsWithoutAsking) {
    // Each of the two settings is tried missing and empty, and either one is enough to count as
    // not signed in.
    const Config sin_entrar[] = {
        Config::object(),
        Config{{"spotify_client_id", "cid"}},
        Config{{"spotify_refresh", "r"}},
        Config{{"spotify_client_id", ""}, {"spotify_refresh", "r"}},
        Config{{"spotify_client_id", "cid"}, {"spotify_refresh", ""}},
    };
    for (const Config& c : sin_entrar) {
        try {
            spotify::top_bandas(c, "overall", 4);
            ADD_FAILURE() << c.dump();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Todavia no entraste con Spotify.");
        }
        EXPECT_THROW(spotify::quien_soy(c), std::runtime_error);
        EXPECT_THROW(spotify::sonando(c), std::runtime_error);
        EXPECT_THROW(spotify::top_estilos(c, "overall", 150), std::runtime_error);
        EXPECT_THROW(spotify::top_bandas_texto(c, "overall", 150), std::runtime_error);
    }
    // The exception among the operations: the list of albums comes back empty instead of raising,
    // even with no sign-in.
    EXPECT_TRUE(spotify::top_discos(Config::object(), "overall", 4).empty());
    // Looks back over the whole test: the settings are checked before any request, so not even the
    // token endpoint was asked.
    EXPECT_TRUE(falso.peticiones().empty());
}

TEST_F(SpotifyDatos, ATokenIsRenewedWhenLessThan30SecondsRemain) {
    falso.fixture("/v1/me", "spotify/me.json");
    struct Caso {
        double quedan_s;
        size_t renovaciones;
        std::string portador;
    };
    // With 20 s left, under the margin, the token is renewed, and with 40 s the old one goes out
    // as it is. At -5 it has already expired and is renewed as well.
    const Caso casos[] = {{20, 1, ACCESO_FIXTURE}, {40, 0, "viejo"}, {-5, 1, ACCESO_FIXTURE}};
    for (const auto& c : casos) {
        falso.olvidar();
        // Puts in a token that expires at a moment on the test's clock, so the cases near the
        // limit do not depend on real time.
        spotify::fijar_acceso("viejo", reloj.t() + c.quedan_s);
        spotify::quien_soy(cfg);
        EXPECT_EQ(renovaciones(), c.renovaciones) << c.quedan_s;
        EXPECT_EQ(falso.peticiones().back().cabecera("Authorization"), "Bearer " + c.portador);
    }
}

TEST_F(SpotifyDatos, TheTokenLivesAsLongAsTheReplySays) {
    falso.fixture("/v1/me", "spotify/me.json");
    // expires_in 10 is within the margin: every call renews. Without expires_in: an hour.
    token_cuerpo(R"({"access_token":"corto","expires_in":10})");
    spotify::quien_soy(cfg);
    spotify::quien_soy(cfg);
    EXPECT_EQ(renovaciones(), 2u);
    // Without forgetting the token and clearing the record, the count below would mix both halves
    // of the test.
    spotify::olvidar_acceso();
    falso.olvidar();
    token_cuerpo(R"({"access_token":"sin-vida","refresh_token":"otro"})");
    spotify::quien_soy(cfg);
    spotify::quien_soy(cfg);
    EXPECT_EQ(renovaciones(), 1u);
    EXPECT_EQ(falso.peticiones().back().cabecera("Authorization"), "Bearer sin-vida");
    EXPECT_EQ(cfg["spotify_refresh"], "mi-refresh") << "a new refresh token is not used";
}

TEST_F(SpotifyDatos, FailuresReachTheCaller) {
    falso.fixture("/v1/me", "spotify/me.json");
    token_de(falso, "spotify/token_error_invalid_client.json", 400);
    EXPECT_THROW(spotify::quien_soy(cfg), std::runtime_error);
    // A failed renewal stops the operation there: the reading is not attempted without a token.
    EXPECT_EQ(falso.cuantas("/v1/me"), 0u);

    // The failed attempt left no token, so the next call renews again and gets as far as the
    // reading.
    token_de(falso, "spotify/token_refresh.json");
    falso.responder("/v1/me", 401, R"({"error":{"status":401,"message":"expired"}})");
    try {
        spotify::quien_soy(cfg);
        ADD_FAILURE() << "401 must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("401"));
    }
    falso.responder("/v1/me", 200, "no es json");
    EXPECT_THROW(spotify::quien_soy(cfg), std::runtime_error);
    // Valid JSON of the wrong shape, a list where an object is expected. As with a body that can't
    // be parsed, it has to arrive as a std::runtime_error, which the JSON library's own errors are
    // not.
    falso.responder("/v1/me/top/artists", 200, "[1,2]");
    EXPECT_THROW(spotify::top_bandas(cfg, "overall", 4), std::runtime_error);
}

TEST_F(SpotifyDatos, TopArtistsSkipThoseWithoutImages) {
    // 8 artists, the 2nd and the 5th without images.
    artistas([](json& j) {
        // Cut to eight first; the positions changed next are those of the shortened list and all
        // fall within it.
        j["items"].erase(j["items"].begin() + 8, j["items"].end());
        j["items"][1]["images"] = json::array();
        // An empty list and a missing field are two ways of having no image, and both have to be
        // skipped.
        j["items"][4].erase("images");
        j["items"][2].erase("popularity");
    });
    auto bandas = spotify::top_bandas(cfg, "1month", 8);
    // Eight asked for, two skipped, and no others fetched to fill the gap: a list may be shorter
    // than n. The artist at position 2 therefore moves up to position 1 in the result.
    ASSERT_EQ(bandas.size(), 6u);
    EXPECT_EQ(bandas[0], (spotify::ItemBanda{"San Holo", 72,
                                             "https://i.scdn.co/image/"
                                             "6f2637eed9b15b8655cbb7071c6d335a5611cefd"}));
    EXPECT_EQ(bandas[1].artista, "Tiësto");
    EXPECT_EQ(bandas[1].reproducciones, 0) << "missing popularity reads as 0";
    EXPECT_EQ(bandas[2].artista, "SXTN");
    auto p = falso.peticiones().back();
    EXPECT_EQ(p.consulta, (http::Pares{{"time_range", "short_term"}, {"limit", "8"}}));
}

TEST_F(SpotifyDatos, ArtistWordsAskForAtMost50AndWeighByRank) {
    artistas([](json& j) { j["items"][3]["name"] = ""; });
    auto palabras = spotify::top_bandas_texto(cfg, "overall", 150);
    // The caller wants 150 words, but the request is held at 50, the most the Web API gives in one
    // page.
    EXPECT_EQ(falso.peticiones().back().consulta,
              (http::Pares{{"time_range", "long_term"}, {"limit", "50"}}));
    ASSERT_EQ(palabras.size(), 9u) << "an artist without a name is no word";
    EXPECT_EQ(palabras[0], (spotify::ItemEstilo{"San Holo", 10}));
    EXPECT_EQ(palabras[2], (spotify::ItemEstilo{"Tiësto", 8}));
    // With ten artists the weights run from 10 down to 1. The fourth has no name and is left out,
    // yet the fifth still weighs 6 and not 7: the weight comes from the place in the reply, not
    // from the words kept so far.
    EXPECT_EQ(palabras[3], (spotify::ItemEstilo{"Eminem", 6})) << "weights keep the rank";
    EXPECT_EQ(palabras[8], (spotify::ItemEstilo{"Macklemore & Ryan Lewis", 1}));
}

// A reply longer than the limit asked for still gives at most n items.
TEST_F(SpotifyDatos, TopListsNeverHoldMoreThanN) {
    // The fake service sends its ten artists whatever limit it is asked for, so the cut seen here
    // is made on this side.
    artistas();
    EXPECT_EQ(spotify::top_bandas_texto(cfg, "overall", 3).size(), 3u);
    EXPECT_EQ(spotify::top_bandas(cfg, "overall", 2).size(), 2u);
}

TEST_F(SpotifyDatos, GenresAreWeighedByRankHeaviestFirstTiesInOrderMet) {
    artistas();
    std::vector<std::tuple<int, int, std::string>> avisos;
    auto estilos = spotify::top_estilos(cfg, "6month", 8, [&](int i, int t, const std::string& n) {
        avisos.emplace_back(i, t, n);
    });
    // Eight genres are wanted but fifty artists are asked for: n limits the genres returned, not
    // the artists they are drawn from.
    EXPECT_EQ(falso.peticiones().back().consulta,
              (http::Pares{{"time_range", "medium_term"}, {"limit", "50"}}));
    // The first three weigh the same, so their order is that in which they were met.
    const std::vector<spotify::ItemEstilo> esperados = {
        {"EDM", 27},     {"Electro House", 27}, {"Tropical House", 27}, {"German Hip Hop", 19},
        {"Brostep", 18}, {"Big Room", 17},      {"House", 13},          {"Bass Trap", 10}};
    EXPECT_EQ(estilos, esperados);
    ASSERT_EQ(avisos.size(), 10u);
    // The progress callback counts from 1 and gets the total and the artist's name, one call per
    // artist.
    EXPECT_EQ(avisos[0], std::make_tuple(1, 10, std::string("San Holo")));
    EXPECT_EQ(avisos[9], std::make_tuple(10, 10, std::string("Macklemore & Ryan Lewis")));
    // Asking for more genres than there are gives them all.
    EXPECT_EQ(spotify::top_estilos(cfg, "6month", 150).size(), 29u);
}

TEST_F(SpotifyDatos, PlayingTrack) {
    // Gives the recorded reply with one change made to it, so each case differs from a real reply
    // in a single point.
    auto tocando = [](const std::string& archivo, std::function<void(json&)> cambiar) {
        json j = json::parse(prueba::fixture(archivo));
        cambiar(j);
        return j.dump();
    };
    const std::string pista = "spotify/me_player_currently-playing.json";
    struct Caso {
        const char* que;
        int estado;
        std::string cuerpo;
        std::optional<spotify::Sonando> esperado;
    };
    // A 204 has an empty body, which must not be parsed as JSON. A reply without is_playing counts
    // as not playing. An episode has no artist or album, so only its title is filled in.
    const Caso casos[] = {
        {"nothing playing", 204, "", std::nullopt},
        {"paused", 200, prueba::fixture(pista), std::nullopt},
        {"playing", 200, tocando(pista, [](json& j) { j["is_playing"] = true; }),
         spotify::Sonando{"ABBA", "Arrival", "Dancing Queen"}},
        {"without is_playing", 200, tocando(pista, [](json& j) { j.erase("is_playing"); }),
         std::nullopt},
        {"without item", 200,
         tocando(pista, [](json& j) { j["is_playing"] = true, j["item"] = nullptr; }),
         std::nullopt},
        {"an episode", 200, prueba::fixture("spotify/me_player_currently-playing_episode.json"),
         spotify::Sonando{"", "", "The Giant Beastcast: Episode 0"}},
    };
    for (const auto& c : casos) {
        falso.responder("/v1/me/player/currently-playing", c.estado, c.cuerpo);
        EXPECT_EQ(spotify::sonando(cfg), c.esperado) << c.que;
    }
}

TEST_F(SpotifyDatos, WhoAmIFallsBackToTheId) {
    struct Caso {
        std::string cuerpo, esperado;
    };
    // An empty name and a null one both give way to the id. With neither field the answer is an
    // empty text and not an error.
    const Caso casos[] = {{prueba::fixture("spotify/me.json"), "JM Wizzler"},
                          {R"({"display_name":"","id":"wizzler"})", "wizzler"},
                          {R"({"display_name":null,"id":"wizzler"})", "wizzler"},
                          {R"({})", ""}};
    for (const auto& c : casos) {
        falso.responder("/v1/me", 200, c.cuerpo);
        EXPECT_EQ(spotify::quien_soy(cfg), c.esperado);
    }
}

TEST_F(SpotifyDatos, ThreadsShareTheAccessToken) {
    falso.fixture("/v1/me", "spotify/me.json");
    // The threads start with no token stored, so several may find it missing at the same time.
    // Between one and eight renewals are accepted: what matters is that each thread gets its
    // answer.
    std::vector<std::future<std::string>> nombres;
    for (int i = 0; i < 8; ++i)
        nombres.push_back(std::async(std::launch::async, [&] { return spotify::quien_soy(cfg); }));
    // get also raises again here whatever was thrown inside the thread.
    for (auto& n : nombres) EXPECT_EQ(n.get(), "JM Wizzler");
    EXPECT_GE(renovaciones(), 1u);
    EXPECT_LE(renovaciones(), 8u);
    // One more call after the rush, to see that the token left in place is whole and usable.
    spotify::quien_soy(cfg);
    EXPECT_EQ(falso.peticiones().back().cabecera("Authorization"),
              std::string("Bearer ") + ACCESO_FIXTURE);
}

}  // namespace
