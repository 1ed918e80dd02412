# The Windows-only tests: the file layer on real files (win32.cpp).
