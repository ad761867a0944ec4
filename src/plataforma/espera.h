#pragma once

#include <QObject>
#include <QPointer>
#include <coroutine>

// Awaits one emission of an object's signal that carries an int (a dialog's result) and resumes
// the waiting coroutine right inside that emission. Unlike a queued resumption it cannot be lost
// when the object is deleted later in the same turn of the event loop. When the object is
// destroyed first, the wait ends with `seDestruido`.
template <class Obj, class Sinal> class EsperaSinalInt
{
public:
    EsperaSinalInt(Obj *obj, Sinal sinal, int seDestruido)
        : m_obj(obj), m_sinal(sinal), m_resultado(seDestruido)
    {}
    // Moved only before it is awaited (the connections are made on suspension).
    EsperaSinalInt(EsperaSinalInt &&outro) noexcept
        : m_obj(outro.m_obj), m_sinal(outro.m_sinal), m_resultado(outro.m_resultado)
    {}
    EsperaSinalInt &operator=(EsperaSinalInt &&) = delete;
    ~EsperaSinalInt() { desligar(); }

    bool await_ready() const noexcept { return m_obj.isNull(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        m_emitido = QObject::connect(m_obj.data(), m_sinal, [this, h](int r) {
            desligar();
            m_resultado = r;
            h.resume();
        });
        m_destruido = QObject::connect(m_obj.data(), &QObject::destroyed, [this, h] {
            desligar();
            h.resume();
        });
    }
    int await_resume() const noexcept { return m_resultado; }

private:
    void desligar()
    {
        QObject::disconnect(m_emitido);
        QObject::disconnect(m_destruido);
    }
    QPointer<Obj> m_obj;
    Sinal m_sinal;
    int m_resultado;
    QMetaObject::Connection m_emitido, m_destruido;
};

template <class Obj, class Sinal>
EsperaSinalInt<Obj, Sinal> esperarSinalInt(Obj *obj, Sinal sinal, int seDestruido = -1)
{
    return EsperaSinalInt<Obj, Sinal>(obj, sinal, seDestruido);
}
