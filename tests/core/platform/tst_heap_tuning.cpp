#include "platform/heap_tuning.h"

#include <QTest>

#include <barrier>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRIN_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVRIN_OWN_ALLOCATOR 1
#endif
#endif

// The settings are the process's, so the test applies them once, before any thread of its own.
class TestHeapTuning final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(__GLIBC__) || defined(TAVRIN_OWN_ALLOCATOR)
        QSKIP("glibc's allocator is not the one in use");
#endif
        HeapTuning::apply();
    }

#if defined(__GLIBC__)
    // A freed window-sized picture must not raise the bar for the next one: it would come from the
    // heap, and its hole would stay behind once freed.
    void largeBlocksStayMappedAfterALargeOneIsFreed()
    {
        constexpr size_t big = 16 * 1024 * 1024;
        void *first = std::malloc(big);
        QVERIFY(first);
        static_cast<volatile char *>(first)[big - 1] = 1;
        std::free(first);

        constexpr size_t picture = 1024 * 1024;
        const size_t mappedBefore = mallinfo2().hblkhd;
        void *second = std::malloc(picture);
        QVERIFY(second);
        const size_t mappedAfter = mallinfo2().hblkhd;
        std::free(second);
        QVERIFY2(mappedAfter >= mappedBefore + picture,
                 "a 1 MB block came from the heap after a 16 MB one was freed");
    }

    // Threads that allocate at once share the two heaps instead of getting one each.
    void threadsShareTwoHeaps()
    {
        constexpr int threads = 6;
        std::barrier holding(threads + 1);
        std::barrier release(threads + 1);
        std::vector<std::jthread> workers;
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back([&] {
                void *block = std::malloc(4096);
                holding.arrive_and_wait();
                release.arrive_and_wait();
                std::free(block);
            });
        }
        holding.arrive_and_wait();
        char *report = nullptr;
        size_t length = 0;
        FILE *stream = open_memstream(&report, &length);
        QVERIFY(stream);
        malloc_info(0, stream);
        std::fclose(stream);
        const QByteArray xml(report, qsizetype(length));
        std::free(report);
        release.arrive_and_wait();
        workers.clear();
        const qsizetype heaps = xml.count("<heap nr=");
        QVERIFY2(heaps <= 2, qPrintable(QStringLiteral("%1 heaps").arg(heaps)));
    }
#endif
};

QTEST_GUILESS_MAIN(TestHeapTuning)
#include "tst_heap_tuning.moc"
