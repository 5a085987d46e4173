// Knobs and figures for bench_publish that reach into kurz's CurlTransfer without changing it:
// this file defines curl_multi_poll and curl_multi_remove_handle, which take the place of
// libcurl's own for every call from this executable (kurz's static libraries included; libcurl's
// internal calls and the curl tool are not affected).
//
//   KURZ_BENCH_POLL_MS=N     every curl_multi_poll waits at most N ms instead of the caller's
//                            timeout (kurz polls every 20 ms, every 1 ms during a TLS
//                            handshake)
//   KURZ_BENCH_CURL_TIMES=F  appends a line per finished transfer to file F: the URL and
//                            libcurl's CURLINFO_*_TIME figures in ms (connect, TLS/SSH,
//                            pretransfer, start of transfer, total)

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

double ms(CURL* easy, CURLINFO info) {
    curl_off_t us = 0;
    curl_easy_getinfo(easy, info, &us);
    return double(us) / 1000.0;
}

} // namespace

extern "C" CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[],
                                     unsigned int extraCount, int timeoutMs, int* ret) {
    using Poll = CURLMcode (*)(CURLM*, struct curl_waitfd[], unsigned int, int, int*);
    static const Poll real = next<Poll>("curl_multi_poll");
    static const char* const knob = std::getenv("KURZ_BENCH_POLL_MS");
    if (knob && *knob)
        timeoutMs = std::atoi(knob);
    return real(multi, extra, extraCount, timeoutMs, ret);
}

extern "C" CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    using Remove = CURLMcode (*)(CURLM*, CURL*);
    static const Remove real = next<Remove>("curl_multi_remove_handle");
    static const char* const file = std::getenv("KURZ_BENCH_CURL_TIMES");
    if (file && *file) {
        if (FILE* out = std::fopen(file, "a")) {
            const char* url = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
            std::fprintf(out,
                         "connect %7.1f  tls/ssh %7.1f  pretransfer %7.1f  starttransfer %7.1f  "
                         "total %7.1f  %s\n",
                         ms(easy, CURLINFO_CONNECT_TIME_T), ms(easy, CURLINFO_APPCONNECT_TIME_T),
                         ms(easy, CURLINFO_PRETRANSFER_TIME_T),
                         ms(easy, CURLINFO_STARTTRANSFER_TIME_T), ms(easy, CURLINFO_TOTAL_TIME_T),
                         url ? url : "");
            std::fclose(out);
        }
    }
    return real(multi, easy);
}
