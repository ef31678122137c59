#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace vexa {

// Why something could not be done, in words a message can quote: what a Result holds instead
// of its value. `return Failure{QStringLiteral("line 3: no element")};`
struct Failure {
    QString why;
};

// A value, or the reason there is none: the one shape of "a result, or why it failed".
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_why(std::move(failure.why)) {}

    explicit operator bool() const { return m_value.has_value(); }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T&& operator*() && { return std::move(*m_value); }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    // Empty while there is a value.
    const QString& why() const { return m_why; }

private:
    std::optional<T> m_value;
    QString m_why;
};

// What a step that gives nothing back gives when it could be done: `return Done{};`.
struct Done {};

} // namespace vexa
