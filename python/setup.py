# The ruzivoz package: pip install --no-build-isolation ./python (from a
# checkout; the extension is built from the whole tree, of which it builds
# only calstool_core, the driver and its modules).
from skbuild import setup

setup(
    name="ruzivoz",
    version="0.1.0",
    description="Read and write CALS Type 1 raster files: numpy arrays and a Pillow plugin",
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"pillow": ["Pillow"]},
    packages=["ruzivoz"],
    package_data={"ruzivoz": ["py.typed"]},
    cmake_source_dir="..",
    cmake_args=["-DRUZ_PYTHON=ON", "-DRUZ_PYTHON_LAYOUT=wheel", "-DRUZ_BUILD_TESTS=OFF",
                "-DRUZ_BUILD_BENCHMARKS=OFF", "-DCMAKE_BUILD_TYPE=Release", "-GNinja"],
    cmake_install_target="install-python-package",
)
