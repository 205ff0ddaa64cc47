// The shared library is built from the core archive; this unit only gives it a source.
