#!/usr/bin/env python3
"""The layer check on small trees, planted with the includes it must refuse."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_layers  # noqa: E402

REAL_TABLE = os.path.join(os.path.dirname(HERE), 'cmake', 'layers.txt')

SMALL_TABLE = '''tests: *_test.cc fake_*
test libraries: media/record_maker.*
tests include: testing
base:
media: base
rtp_rtcp: media
testing: *
tools: *
'''

# (what the case shows, table text or None for the real table, {file: [included files]},
#  the text an error must hold or None when the tree passes)
CASES = [
    ('includes that point down pass', None,
     {'media/record.h': ['base/thread.h'], 'rtp_rtcp/rtp.cc': ['media/record.h', 'rtp_rtcp/rtp.h'],
      'libvoip/voip2/voip2_impl.cc': ['libvoip/transport_manager/transport_mgr.h',
                                      'base/thread.h']},
     None),
    ('the render folders include the ones below them', None,
     {'render/layout/render_window.h': ['render/geometry/view_geometry.h',
                                        'render/module/render_item_interfaces.h'],
      'video/engine/vie_channel_parts.h': ['render/pipeline/incoming_video_stream_buf.h']},
     None),
    ('a render folder may not include one above it', None,
     {'render/module/render_view.h': ['render/layout/layout_manager.h']},
     'render/module may not include render/layout'),
    ('a planted upward include fails', None,
     {'media/record.h': ['libvoip/voip2/voip_types.h']},
     'media/record.h:1: "libvoip/voip2/voip_types.h": media may not include libvoip/voip2'),
    ('a folder below the one it names still fails', None,
     {'audio/coding/audio_coding_module.h': ['audio/voice_engine/voice_engine.h']},
     'audio/coding may not include audio/voice_engine'),
    ('a subfolder belongs to its listed parent', None,
     {'audio/coding/neteq/jitter.cc': ['audio/coding/audio_decoding_module.h', 'media/rtp_header.h']},
     None),
    ('a test includes testing', SMALL_TABLE,
     {'rtp_rtcp/rtp_test.cc': ['testing/fake_clock.h', 'rtp_rtcp/fake_rtp.h']},
     None),
    ('production code includes testing', SMALL_TABLE,
     {'rtp_rtcp/rtp.cc': ['testing/wait_until.h']},
     'rtp_rtcp may not include testing'),
    ('production code includes a double', SMALL_TABLE,
     {'rtp_rtcp/rtp.cc': ['rtp_rtcp/fake_rtp.h']},
     'production code includes test code'),
    ('a test includes another subsystem\'s double', SMALL_TABLE,
     {'rtp_rtcp/rtp_test.cc': ['media/fake_record.h']},
     'a test includes the test code of media'),
    ('a test above a test library includes it', SMALL_TABLE,
     {'rtp_rtcp/rtp_test.cc': ['media/record_maker.h'], 'media/record_maker.cc': ['base/x.h']},
     None),
    ('production code includes a test library', SMALL_TABLE,
     {'rtp_rtcp/rtp.cc': ['media/record_maker.h']},
     'production code includes test code'),
    ('a test below a test library may not include it', SMALL_TABLE,
     {'base/thread_test.cc': ['media/record_maker.h']},
     'base may not include media'),
    ('a test still keeps to its layer', SMALL_TABLE,
     {'media/record_test.cc': ['rtp_rtcp/rtp.h']},
     'media may not include rtp_rtcp'),
    ('two folders that include each other', SMALL_TABLE,
     {'tools/a/a.h': ['tools/b/b.h'], 'tools/b/b.h': ['tools/a/a.h']},
     'circle: tools/a -> tools/b -> tools/a'),
    ('a table that names a folder listed later', 'base: media\nmedia:\n',
     {'base/thread.h': []},
     'base names media, which is not listed above it'),
    ('a folder the table does not list', SMALL_TABLE,
     {'video/engine/vie_base.h': ['base/thread.h']},
     'video/engine/vie_base.h: its folder is not in'),
    ('a dependency header is not ours to check', SMALL_TABLE,
     {'base/json.cc': ['nlohmann/json.hpp', 'gtest/gtest.h']},
     None),
]


def plant(root, files):
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as out:
            out.writelines(f'#include "{included}"\n' for included in includes)
            out.write('int x;\n')


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, table_text, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                plant(root, files)
                table = REAL_TABLE
                if table_text is not None:
                    table = os.path.join(root, 'layers.txt')
                    with open(table, 'w', encoding='utf-8') as out:
                        out.write(table_text)
                errors = check_layers.check(root, table)
                if expected is None:
                    self.assertEqual([], errors, name)
                else:
                    self.assertTrue(any(expected in error for error in errors),
                                    f'{name}: no error holds {expected!r} in {errors}')

    def test_the_tree_passes(self):
        self.assertEqual([], check_layers.check(os.path.dirname(HERE), REAL_TABLE))


if __name__ == '__main__':
    unittest.main()
