// Callables stored as cloned functors, and the owning holder they live in.
#pragma once

#include <exception>
#include <new>

namespace Zarngen {

class Application;
class CTask;
class CDirectDrawWindow;

// The record passed to key and mouse handlers; it carries no data, handlers
// read the input state instead.
struct InputEvent {};

// Abstract callable taking one argument.
template <class Arg> class CFunctor {
  public:
    virtual ~CFunctor() = default;
    // A new heap copy, or nullptr when memory runs out.
    virtual CFunctor* Clone() const = 0;
    virtual void Call(Arg arg) const = 0;
};

// A functor over one plain function pointer.
template <class Arg> class CFunctionFunctor final : public CFunctor<Arg> {
  public:
    using Function = void (*)(Arg);
    explicit CFunctionFunctor(Function function) : m_function(function) {}
    CFunctor<Arg>* Clone() const override { return new (std::nothrow) CFunctionFunctor(m_function); }
    void Call(Arg arg) const override {
        if (m_function) m_function(arg);
    }
    Function GetFunction() const { return m_function; }

  private:
    Function m_function;
};

// Owning holder of one functor; empty means no call. Assigning clones the new
// functor and frees the old one, so a holder never shares and never leaks.
template <class Arg> class FunctorHolder {
  public:
    using Functor = CFunctor<Arg>;

    FunctorHolder() = default;
    explicit FunctorHolder(const Functor& functor) : m_functor(functor.Clone()) {}
    FunctorHolder(const FunctorHolder& other)
        : m_functor(other.m_functor ? other.m_functor->Clone() : nullptr) {}
    ~FunctorHolder() { delete m_functor; }

    FunctorHolder& operator=(const FunctorHolder& other) {
        if (this == &other) return *this;
        Functor* copy = other.m_functor ? other.m_functor->Clone() : nullptr;
        delete m_functor;
        m_functor = copy;
        return *this;
    }
    FunctorHolder& operator=(const Functor& functor) {
        Functor* copy = functor.Clone();
        delete m_functor;
        m_functor = copy;
        return *this;
    }
    // Frees the held functor.
    void Clear() {
        delete m_functor;
        m_functor = nullptr;
    }

    bool IsEmpty() const { return m_functor == nullptr; }
    explicit operator bool() const { return m_functor != nullptr; }
    const Functor* Get() const { return m_functor; }

    // Calls the held functor, if any. The call may replace this holder's
    // content (and so free the functor being called); nothing is read from
    // the old functor after it returns.
    void Call(Arg arg) const {
        if (m_functor) m_functor->Call(arg);
    }

  private:
    Functor* m_functor = nullptr;
};

using AppHookFunctor = CFunctionFunctor<Application&>;
using ErrorHookFunctor = CFunctionFunctor<const std::exception&>;
using TaskFunctor = CFunctionFunctor<CTask*>;
using KeyEventFunctor = CFunctionFunctor<InputEvent*>;
using WindowFunctor = CFunctionFunctor<CDirectDrawWindow*>;

using AppHookHolder = FunctorHolder<Application&>;
using ErrorHookHolder = FunctorHolder<const std::exception&>;
using TaskCallbackHolder = FunctorHolder<CTask*>;
using KeyEventHolder = FunctorHolder<InputEvent*>;
using WindowHolder = FunctorHolder<CDirectDrawWindow*>;

} // namespace Zarngen
