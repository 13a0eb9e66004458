#pragma once

// Owns an object whose type a later subsystem defines: this layer only sees a
// declaration, so the object is made, and its deleter chosen, where the type is
// complete (make and adopt are only instantiated there). Null until then.
template <class T> class OpaqueOwner
{
public:
    OpaqueOwner() = default;
    OpaqueOwner(const OpaqueOwner &) = delete;
    OpaqueOwner &operator=(const OpaqueOwner &) = delete;
    ~OpaqueOwner() { reset(); }

    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Creates the object on first use; only where T is complete.
    T &make()
    {
        if (m_object == nullptr)
            adopt(new T());
        return *m_object;
    }
    // Takes ownership, freeing the object held before; only where T is complete.
    void adopt(T *object) // transfers ownership
    {
        reset();
        m_object = object;
        m_delete = [](T *p) { delete p; };
    }
    // Gives the object up without freeing it; the caller owns it then (plain delete).
    T *release()
    {
        T *object = m_object;
        m_object = nullptr;
        return object;
    }
    void reset()
    {
        if (m_object != nullptr)
            m_delete(m_object);
        m_object = nullptr;
    }

private:
    T *m_object = nullptr;           // owned; freed by m_delete
    void (*m_delete)(T *) = nullptr; // set with the object
};
