// Objects that cost much to make (a connection handle that keeps its open connections, an ICU
// iterator that loads its rules) kept between uses and lent to one thread at a time.
//
// It stands in for a per-thread cache. With mingw-w64's emulated thread-local storage, a
// thread_local object's destructor runs on storage the ending thread has already given back,
// so a worker thread that ends (the window runs each job on one) would free whatever another
// thread's object became: nothing with a destructor is kept per thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace reserva {

template <class T, class Borrar = std::default_delete<T>>
class Reserva {
  public:
    // `crear` makes a new object (nothing when it cannot); at most `guardados` idle ones are
    // kept, the rest are destroyed when given back.
    explicit Reserva(std::function<T*()> crear, std::size_t guardados = 8)
        : crear_(std::move(crear)), guardados_(guardados) {}
    Reserva(const Reserva&) = delete;
    Reserva& operator=(const Reserva&) = delete;

    // One object for as long as the loan lives; the most recently given back first, so that a
    // thread that asks again gets the same one. get() is null when none could be made.
    class Prestamo {
      public:
        Prestamo(Reserva& r, std::unique_ptr<T, Borrar> o) : reserva_(r), objeto_(std::move(o)) {}
        ~Prestamo() {
            if (objeto_) reserva_.devolver(std::move(objeto_));
        }
        Prestamo(Prestamo&&) noexcept = default;
        Prestamo(const Prestamo&) = delete;
        Prestamo& operator=(const Prestamo&) = delete;
        T* get() const { return objeto_.get(); }
        T* operator->() const { return objeto_.get(); }
        explicit operator bool() const { return objeto_ != nullptr; }

      private:
        Reserva& reserva_;
        std::unique_ptr<T, Borrar> objeto_;
    };

    Prestamo prestar() {
        {
            const std::lock_guard<std::mutex> cerrado(m_);
            if (!libres_.empty()) {
                std::unique_ptr<T, Borrar> o = std::move(libres_.back());
                libres_.pop_back();
                return Prestamo(*this, std::move(o));
            }
        }
        return Prestamo(*this, std::unique_ptr<T, Borrar>(crear_()));
    }

    // Destroys the idle objects (those lent out are kept when given back).
    void vaciar() {
        std::vector<std::unique_ptr<T, Borrar>> fuera;
        {
            const std::lock_guard<std::mutex> cerrado(m_);
            fuera.swap(libres_);
        }
    }

  private:
    void devolver(std::unique_ptr<T, Borrar> o) {
        const std::lock_guard<std::mutex> cerrado(m_);
        if (libres_.size() < guardados_) libres_.push_back(std::move(o));
    }

    std::function<T*()> crear_;
    std::size_t guardados_;
    std::mutex m_;
    std::vector<std::unique_ptr<T, Borrar>> libres_;
};

}  // namespace reserva
