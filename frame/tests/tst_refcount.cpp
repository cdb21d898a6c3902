/*
 * Tests the two RefCount policies. Under DeleteAtZero, the object passed to release is deleted
 * once the count reaches zero. Under OwnerKeeps the count is only kept and never falls below zero.
 */
#include "tavro/frame/refcount.h"

#include <QtTest>

using namespace tavro;

namespace {

// Notes its own destruction, so a test sees when (and how often) the last release frees it.
struct Tracked {
    explicit Tracked(int *deleted)
        : deleted(deleted)
    {
    }
    ~Tracked() { ++*deleted; }
    int *deleted;
    RefCount<RefPolicy::DeleteAtZero> refs;
};

} // namespace

class TestRefCount : public QObject {
    Q_OBJECT

private slots:
    void deleteAtZeroFreesOnTheLastRelease()
    {
        int deleted = 0;
        auto *object = new Tracked(&deleted);
        QCOMPARE(object->refs.addRef(), 1u);
        QCOMPARE(object->refs.addRef(), 2u);
        QCOMPARE(object->refs.release(object), 1u);
        QCOMPARE(deleted, 0);
        QCOMPARE(object->refs.count(), 1u);
        // This release reaches zero and deletes the object, so the test does not touch it
        // afterwards.
        QCOMPARE(object->refs.release(object), 0u);
        QCOMPARE(deleted, 1);
    }

    void ownerKeepsNeverGoesBelowZero()
    {
        RefCount<RefPolicy::OwnerKeeps> refs;
        // A release at zero leaves the count at zero instead of wrapping the unsigned value.
        QCOMPARE(refs.release(this), 0u);
        QCOMPARE(refs.count(), 0u);
        QCOMPARE(refs.addRef(), 1u);
        QCOMPARE(refs.release(this), 0u);
        QCOMPARE(refs.release(this), 0u);
        QCOMPARE(refs.addRef(), 1u);
    }
};

QTEST_GUILESS_MAIN(TestRefCount)
#include "tst_refcount.moc"
