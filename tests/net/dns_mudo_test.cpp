// A time-out while the name server does not answer. The system lookup runs on a thread of
// libcurl's own; the request must end at its time-out rather than wait for the lookup to give
// up. This executable stands in for the lookup of one name (its `getaddrinfo` comes first for
// every library of the process): it holds that lookup until the test lets it go.
#include <dlfcn.h>
#include <netdb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "net/http.hpp"

namespace {

constexpr std::string_view MUDO = "servidor-mudo.prueba";

std::mutex m;
std::condition_variable cv;
bool suelto = false;     // the test let the held lookups go
int retenidas = 0;       // lookups of MUDO being held now
bool se_rindio = false;  // a held lookup ended on its own safety cap, never let go

int retener() {
    std::unique_lock<std::mutex> l(m);
    ++retenidas;
    cv.notify_all();
    if (!cv.wait_for(l, std::chrono::seconds(30), [] { return suelto; })) se_rindio = true;
    --retenidas;
    cv.notify_all();
    return EAI_AGAIN;
}

}  // namespace

extern "C" int getaddrinfo(const char* nodo, const char* servicio, const addrinfo* pistas,
                           addrinfo** resultado) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (nodo != nullptr && std::string_view(nodo) == MUDO) return retener();
    return real(nodo, servicio, pistas, resultado);
}

TEST(Http, ATimeOutDoesNotWaitForANameServerThatNeverAnswers) {
    http::Opciones op;
    op.tiempo_s = 0.3;
    EXPECT_THROW(http::get("http://" + std::string(MUDO) + "/", {}, op), http::ErrorDeRed);
    {
        // The request came back while its lookup was still held, never let go.
        std::unique_lock<std::mutex> l(m);
        EXPECT_FALSE(se_rindio);
        suelto = true;
        cv.notify_all();
        cv.wait(l, [] { return retenidas == 0; });
    }
}
