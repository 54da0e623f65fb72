# Configure-check answers for ttf built with Debian's Emscripten, recorded
# by scripts/web-deps.d/record-checks.py from a full configure; they are valid
# for the source and compiler versions that scripts/web-deps hashes.
set(LIBC_IS_GLIBC "" CACHE INTERNAL "")
