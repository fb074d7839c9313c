# The Debian package libtx, made by `cpack -G DEB` in a build tree from what
# `cmake --install` puts in place: both libraries, the public headers, the
# CMake package and pkg-config files, txconv and txinfo with their man pages.
# The files go under /usr, so that find_package(Tx), pkg-config and the
# dynamic loader find them without settings.
set(CPACK_PACKAGE_NAME libtx)
set(CPACK_PACKAGE_CONTACT "libtx developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "texture utility library on a software Direct3D 8 runtime, with txconv and txinfo")
# The description's lines as dpkg shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Creates textures, cube textures and volume textures from BMP, DIB, TGA, PPM,"
    "DDS, JPEG and PNG files, converts some forty pixel formats, resamples, builds"
    "mipmap chains and saves textures as BMP, DIB or DDS files, on a software"
    "Direct3D 8 runtime. The package holds the shared library and the archive,"
    "their headers, CMake package and pkg-config files, and the command-line"
    "tools txconv and txinfo with their man pages.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build's line tables stay in the build tree.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The dependencies are those of the package's programs and of libtx.so, by
# the names of the packages that hold the libraries they link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Other packages built on libtx.so learn from this which package they need.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Loaded, not linked, when a program makes its first window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
# Only a program linked with the archive needs these.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libpng-dev, libjpeg-dev, zlib1g-dev")

include(CPack)
