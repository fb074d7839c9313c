"""Threads: the worker count of the library, and conversions run from
several Python threads at once (the GIL is released around the library's
work), each at its own compression level."""
import concurrent.futures

import numpy as np

import libtx
from conftest import picture


def test_workers_split_the_work_into_the_same_bytes():
    image = libtx.Image.from_array(np.tile(picture(128, 128), (4, 4, 1)))
    assert libtx.workers() == 1
    one = image.convert("DXT1", quality="high").to_bytes()
    resized = image.resize(300, 200).to_bytes()
    try:
        libtx.set_workers(2)
        assert libtx.workers() == 2
        assert image.convert("DXT1", quality="high").to_bytes() == one
        assert image.resize(300, 200).to_bytes() == resized
    finally:
        libtx.set_workers(1)


def test_threads_convert_at_once_with_their_own_levels():
    images = [libtx.Image.from_array(picture(64, 96, seed=s)) for s in range(6)]
    qualities = ["legacy", "fast", "high", "max", "fast", "high"]

    def work(index):
        image = images[index]
        return (image.convert("DXT5", quality=qualities[index]).mipmaps().to_bytes(),
                image.resize(33, 47).array().tobytes())

    alone = [work(i) for i in range(len(images))]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for _ in range(3):
            assert list(pool.map(work, range(len(images)))) == alone
