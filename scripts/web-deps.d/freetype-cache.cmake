# Configure-check answers for freetype built with Debian's Emscripten, recorded
# by scripts/web-deps.d/record-checks.py from a full configure; they are valid
# for the source and compiler versions that scripts/web-deps hashes.
set(HAVE_FCNTL_H "1" CACHE INTERNAL "")
set(HAVE_UNISTD_H "1" CACHE INTERNAL "")
