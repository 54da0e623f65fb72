# Configure-check answers for jpeg built with Debian's Emscripten, recorded
# by scripts/web-deps.d/record-checks.py from a full configure; they are valid
# for the source and compiler versions that scripts/web-deps hashes.
set(HAVE_BUILTIN_CTZL "1" CACHE INTERNAL "")
set(HAVE_SIZE_T "TRUE" CACHE INTERNAL "")
set(HAVE_STDDEF_H "1" CACHE INTERNAL "")
set(HAVE_STDINT_H "1" CACHE INTERNAL "")
set(HAVE_SYS_TYPES_H "1" CACHE INTERNAL "")
set(HAVE_UNSIGNED_LONG "TRUE" CACHE INTERNAL "")
set(HAVE_VERSION_SCRIPT "1" CACHE INTERNAL "")
set(INLINE_WORKS "1" CACHE INTERNAL "")
set(SIZE_T "4" CACHE INTERNAL "")
set(SIZE_T_run_result "4" CACHE INTERNAL "")
set(UNSIGNED_LONG "4" CACHE INTERNAL "")
set(UNSIGNED_LONG_run_result "4" CACHE INTERNAL "")
set(WITH_JPEG7_INT "0" CACHE INTERNAL "")
set(WITH_JPEG8_INT "0" CACHE INTERNAL "")
set(WITH_SIMD_INT "0" CACHE INTERNAL "")
