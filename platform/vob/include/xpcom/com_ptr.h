// Smart holders of interface references: already_AddRefed carries a
// reference that its receiver takes over, nsCOMPtr holds one reference and
// releases it when it lets go.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "xpcom/supports.h"

// A pointer that arrives with one reference for its receiver. Functions that
// hand out a new reference return it so; an nsCOMPtr takes it over without
// another AddRef. A value nobody took over releases its reference when it
// goes away, so an ignored result does not leak.
template <typename T>
class already_AddRefed {
public:
    already_AddRefed() = default;
    already_AddRefed(std::nullptr_t) {}
    // Takes over the one reference the caller owns on `raw`.
    explicit already_AddRefed(T* raw) : raw_(raw) {}
    already_AddRefed(already_AddRefed&& other) noexcept : raw_(other.take()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    already_AddRefed(already_AddRefed<U>&& other) : raw_(other.take()) {}
    already_AddRefed(const already_AddRefed&) = delete;
    already_AddRefed& operator=(const already_AddRefed&) = delete;
    already_AddRefed& operator=(already_AddRefed&&) = delete;
    ~already_AddRefed() {
        if (raw_ != nullptr) raw_->Release();
    }

    // The pointer with its reference; this holder is empty afterwards.
    T* take() {
        T* raw = raw_;
        raw_ = nullptr;
        return raw;
    }

private:
    T* raw_ = nullptr;
};

// Holds one reference to an interface, or nothing.
template <typename T>
class nsCOMPtr {
public:
    nsCOMPtr() = default;
    nsCOMPtr(std::nullptr_t) {}
    // Adds a reference of its own to `raw`.
    nsCOMPtr(T* raw) : raw_(raw) {
        if (raw_ != nullptr) raw_->AddRef();
    }
    // Takes over the reference that comes with `ref`.
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    nsCOMPtr(already_AddRefed<U>&& ref) : raw_(ref.take()) {}
    nsCOMPtr(const nsCOMPtr& other) : nsCOMPtr(other.raw_) {}
    nsCOMPtr(nsCOMPtr&& other) noexcept : raw_(other.raw_) { other.raw_ = nullptr; }
    ~nsCOMPtr() { reset(); }

    nsCOMPtr& operator=(const nsCOMPtr& other) {
        nsCOMPtr copy(other);
        swap(copy);
        return *this;
    }
    nsCOMPtr& operator=(nsCOMPtr&& other) noexcept {
        nsCOMPtr moved(std::move(other));
        swap(moved);
        return *this;
    }
    nsCOMPtr& operator=(T* raw) {
        nsCOMPtr copy(raw);
        swap(copy);
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    nsCOMPtr& operator=(already_AddRefed<U>&& ref) {
        nsCOMPtr taken(std::move(ref));
        swap(taken);
        return *this;
    }
    nsCOMPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    T& operator*() const { return *raw_; }
    operator T*() const { return raw_; }

    // Hands the held reference to the receiver of the result; empty afterwards.
    already_AddRefed<T> forget() {
        T* raw = raw_;
        raw_ = nullptr;
        return already_AddRefed<T>(raw);
    }

    void swap(nsCOMPtr& other) noexcept { std::swap(raw_, other.raw_); }

private:
    void reset() {
        T* raw = raw_;
        raw_ = nullptr;
        if (raw != nullptr) raw->Release();
    }

    T* raw_ = nullptr;
};
