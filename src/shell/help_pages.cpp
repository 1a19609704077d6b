#include "shell/help_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

namespace pixavue {

namespace {

// One page. The body is HTML in which [[950]] links to panel 950 under its title and
// [[950|the Save dialog]] under the given text. Keywords (';'-separated) go into the index.
struct Page {
  int panel;
  const char* title;
  const char* keywords;
  const char* body;
};

// The pages, in contents order within their sections (see kSections).
const Page kPages[] = {
    {kHelpMainWindow, "The main window and the mouse",
     "mouse;selection;rubber band;pop-up menu;system menu;drag and drop;dropping files;window",
     R"(
<p>Pixavue shows one picture at a time in its main window. The picture is scaled to the window
as the <i>Display</i> page of the [[100|options]] says and centred on a black background. The
window title is also Pixavue's status line: it shows the name of the picture, and while a file
is read or written it shows what is going on ("GIF 40% read.", "Doing histogram").</p>
<h2>Menus</h2>
<p>The main window has no menu bar. Click the <b>right mouse button</b> on the picture to open
the pop-up menu with every command. The same commands are in the window's own system menu,
which opens with a click in the top-left corner of the picture (16 x 16 pixels), or with the
Menu key. Most commands also have a single key: see [[604]].</p>
<h2>Selecting part of the picture</h2>
<p>Press the <b>left mouse button</b> on the picture and drag: a dotted rectangle follows the
mouse and the title shows its size in pixels. Release the button to keep the rectangle. A click
without dragging removes it. The rectangle is used by [[968|Crop]], [[976|Zoom In]],
[[994|Copy]] and the sample colours of [[969|Auto Crop]].</p>
<h2>Dropping files</h2>
<p>Drop a picture file from your file manager onto the window to open it. Dropping several
files at once plays them as a [[951|slide show]]. While Pixavue is busy (loading, running a
script or a pipe) drops are refused.</p>
<h2>Double click</h2>
<p>During a slide show that waits for you, a double click (or <b>N</b>) shows the next
picture.</p>)"},

    {kHelpImageInfo, "Image Information window",
     "image information;information window;Dist. & Scale;distortion;scale;operations list;note;"
     "Show Image Info on Startup",
     R"(
<p>The <b>Pixavue Image Information</b> window describes the current picture. Open it with
<b>I</b> or <i>Image Info</i> in the menu; close it with its <b>Hide</b> button.</p>
<table border="1" cellpadding="3" cellspacing="0">
<tr><td><b>Filename:</b></td><td>the name of the picture's file, without its folder</td></tr>
<tr><td><b>Format:</b></td><td>the file format and its details, as the reader found them</td></tr>
<tr><td><b>Resolution:</b></td><td>the picture's own size in pixels, width x height</td></tr>
<tr><td><b>Display Res:</b></td><td>the size at which it is drawn in the main window</td></tr>
<tr><td><b>Dist. &amp; Scale:</b></td><td>two numbers: the distortion and the scale of the
display. The distortion is 0.00 when the window keeps the picture's proportions; a positive
value means the picture is stretched sideways (1.00: twice as wide as it should be), a negative
one that it is stretched upwards. The scale is how many times larger than its own size the
picture is drawn (0.50: at half size).</td></tr>
<tr><td><b>Colors:</b></td><td>how many colours the picture has and how many of them the
display could show</td></tr>
</table>
<p>Below these, a field shows the last warning of the file reader, for example that the file
was cut short; it is hidden when there is none.</p>
<p>The list at the bottom names every operation done to the picture since it was loaded
("Flipped vertically", "Image Doubled", "Saved Image", ...), oldest first. Opening another
picture empties it.</p>
<p>The window remembers whether it is open: <i>Image Info</i> turns the option <b>Show Image
Info on Startup</b> on and <b>Hide</b> turns it off, and when the settings are saved the next
start comes up the same way. The window is hidden while the main window is minimised.</p>)"},

    {kHelpFormats, "Picture formats", "formats;file formats;GIF;JPEG;BMP;PCX;Targa;TIFF;PBM;PGM;PPM;"
     "X11 bitmap;Sun raster;Utah RLE;metafile",
     R"(
<p>Pixavue recognises a file by its first bytes, not by its name, so a file with a wrong
extension still opens. Every picture is held with at most 256 colours; true-colour files are
reduced to 256 colours while they are read (the <i>Dither</i> and <i>Jpeg</i> pages of the
[[100|options]] choose how).</p>
<table border="1" cellpadding="3" cellspacing="0">
<tr><th>Format</th><th>Read</th><th>Written</th></tr>
<tr><td>GIF (87a and 89a)</td><td>yes; files with several images show the first, or can be
split into one bitmap file per image</td><td>yes</td></tr>
<tr><td>JPEG (JFIF)</td><td>yes</td><td>yes, with a quality setting ([[10010]])</td></tr>
<tr><td>BMP (OS/2 and Windows)</td><td>yes, 1 to 24 bits, also run-length encoded</td><td>yes,
OS/2 or Windows layout, optionally run-length encoded</td></tr>
<tr><td>PCX</td><td>yes</td><td>yes</td></tr>
<tr><td>Targa (TGA)</td><td>yes</td><td>yes, plain or run-length encoded</td></tr>
<tr><td>TIFF</td><td>yes, the first image</td><td>yes, with a choice of compression
([[10029]])</td></tr>
<tr><td>PBM, PGM, PPM</td><td>yes, plain and raw</td><td>yes, plain (ASCII) and raw</td></tr>
<tr><td>X11 bitmap</td><td>yes</td><td>yes (black and white)</td></tr>
<tr><td>Sun raster</td><td>yes</td><td>yes</td></tr>
<tr><td>Utah RLE</td><td>yes</td><td>no</td></tr>
<tr><td>OS/2 metafile</td><td>yes</td><td>no</td></tr>
</table>
<p>A file of a type Pixavue does not know can still be tried as a Targa file after a
question. Besides pictures, the Open File dialog also opens [[951|slide-show files]] and
[[613|scripts]].</p>)"},

    {kHelpOpen, "Open", "open;opening a file;Ctrl+O",
     R"(
<p><i>Files &gt; Open</i> (keys <b>O</b> or <b>Ctrl+O</b>) brings up the
[[300|Open File dialog]], where you pick the picture to show. If the dialog is already open it
comes to the front.</p>
<p>Other ways to open a file: name it on the [[612|command line]], or drop it on the main
window ([[610]]).</p>)"},

    {kHelpOpenFileDialog, "Open File dialog",
     "Open File dialog;Browse Mode;file mask;Quick Dir;H Dir;history;Delete;Confirm on Delete;"
     "Low Priority Open;next file;previous file;N;P",
     R"(
<p>The Open File dialog is Pixavue's file browser. Every move in it changes Pixavue's current
folder.</p>
<ul>
<li><b>File:</b> the files of the current folder that match the file mask. Click a name to
choose it, double-click it (or press Enter) to open it.</li>
<li><b>Directory:</b> the path of the current folder, one level per line, then its
subfolders. Double-click a line to go there.</li>
<li><b>Drive:</b> the mounted file systems; choose one to go to its top folder.</li>
<li><b>Quick Dir:</b> your favourite folders (set them on the <i>Directories</i> page of the
[[2215|options]]). <b>H Dir:</b> the folders visited since Pixavue started; tick the box to
make that list wider.</li>
<li><b>File Mask:</b> which files are listed, for example <code>*.gif</code>. Several masks
can be separated by spaces, commas or semicolons: <code>*.gif;*.jpg</code>. Typing a path
with a mask, such as <code>/home/me/pics/*.gif</code>, and pressing Enter goes to that folder.
Typing a file name and pressing Enter opens that file.</li>
<li><b>Sort by:</b> list the files by <b>Name</b> or by <b>Date</b>.</li>
<li><b>Current File:</b> the full name of the file that <b>Open</b> will read.</li>
</ul>
<h2>Buttons and check boxes</h2>
<ul>
<li><b>Open</b> reads the current file. <b>Cancel</b> closes the dialog (in browse mode it
stays open and stops a load that is running).</li>
<li><b>P</b> and <b>N</b> open the previous and the next file of the list, going round at
either end. The keys <b>Ctrl+P</b> and <b>Ctrl+N</b> press them, in the dialog and in the main
window.</li>
<li><b>Delete</b> deletes the current file for good (it does not go to a wastebasket). With
<b>Confirm on Delete</b> ticked you are asked first.</li>
<li><b>Browse Mode</b>: the dialog stays open while pictures load, so you can walk through a
folder. Without it the dialog closes when a file is opened.</li>
<li><b>Low Priority Open</b>: files are read at low priority, so that other programs stay
quick while a large picture loads.</li>
</ul>
<p>The space bar in the dialog minimises the main window.</p>)"},

    {kHelpSave, "Save", "save;File Save dialog;Save as;save formats;Save at displayed size;RLE Encode;"
     "Save at low priority;Iconify on save;Full;Grayscale;B/W Dithered",
     R"(
<p><i>Files &gt; Save</i> (key <b>S</b>) opens the <b>File Save</b> dialog. Choose a folder
and a name, a format and the colours, then press <b>Save</b>. The picture is written in the
background; you can go on working meanwhile, and the title bar shows when it is done. While a
save runs, <b>S</b> does nothing and <b>F10</b> quits.</p>
<ul>
<li><b>Save as:</b> the file to write. Clicking a file of the list puts its name here; the
folder, drive and Quick Dir lists work as in the [[300|Open File dialog]].</li>
<li>The <b>format buttons</b> (GIF, JPEG, OS2 BMP, Wndz BMP, TIFF, X11 BMP, Sun Raster, TARGA,
TARGA (RLE), PBM (ASCII), PBM (RAW), PCX) choose the format and change the extension of the
name to match. JPEG asks for its [[10010|options]] and TIFF for its
[[10029|compression]] when you press Save.</li>
<li><b>Full</b>, <b>Grayscale</b>, <b>B/W Dithered</b>: save the colours as they are, as grey
levels, or dithered to black and white.</li>
<li><b>Save at displayed size</b>: write the picture at the size it is shown in the window
rather than at its own size.</li>
<li><b>RLE Encode</b>: compress BMP files with run-length encoding.</li>
<li><b>Save at low priority</b>: write in the background at low priority.</li>
<li><b>Iconify</b>: also give the written file an icon made from the picture ([[1024]]).</li>
</ul>
<p>If the file exists you are asked before it is overwritten. A file is never left half
written: Pixavue writes beside it and replaces the old file only when the new one is
complete. Names containing <code>,</code> <code>*</code> or <code>?</code> are refused.</p>)"},

    {kHelpJpegSave, "JPEG Save options", "JPEG quality;quality;Optimize;Smooth on;Smooth Factor;JPEG Save",
     R"(
<p>This dialog appears when you save as JPEG.</p>
<ul>
<li><b>Jpeg save quality</b> (1 to 100): higher values keep more detail and make larger
files. 75 is a good start for photographs.</li>
<li><b>Optimize</b>: compute the best compression tables for this picture; the file becomes a
little smaller and saving a little slower.</li>
<li><b>Smooth on</b> and <b>Smooth Factor</b> (1 to 100): smooth the picture while it is
compressed. This hides the grain of dithered pictures and often gives smaller files; higher
factors smooth more.</li>
</ul>
<p>OK keeps the values for later saves; the defaults are set on the <i>Jpeg</i> page of the
[[2213|options]].</p>)"},

    {kHelpTiffCompression, "TIFF Compression", "TIFF compression;LZW;PackBits;CCITT;fax",
     R"(
<p>Choose how the TIFF file is compressed:</p>
<ul>
<li><b>None</b>: no compression; every program can read it.</li>
<li><b>LZW</b>: lossless, usually the smallest file for pictures with areas of one
colour.</li>
<li><b>PackBits</b>: simple, fast run-length compression.</li>
<li><b>CCITT Fax Group 3</b> and <b>CCITT Fax Group 4</b>: fax compression, for black and
white pictures only; Group 4 gives the smaller files.</li>
</ul>)"},

    {kHelpSlideShow, "Slide shows",
     "slide show;SlideShow;Ctrl+S;slide-show file;.sls;Selected Files;Timed;Manual;Loop;"
     "Pause SlideShow;Stop SlideShow;next picture",
     R"(
<p><i>Files &gt; SlideShow</i> (<b>Ctrl+S</b>) opens the <b>Slide Show</b> dialog, where you
put together a list of pictures to show one after another.</p>
<ul>
<li>Find the files with the <b>Directory</b>, <b>Drive</b> and <b>Quick Dir</b> lists, select
them in the file list (the <b>*.gif</b>, <b>*.jpg</b> and <b>*.*</b> buttons select groups of
files; <b>Mask-&gt;</b> selects every file whose name contains the text typed beside it), and
press <b>Add -&gt;</b>. <b>&lt;- Remove</b> takes the selected lines out of <b>Selected
Files</b>.</li>
<li><b>Timed</b>: go on to the next picture after the time set in the
[[520|slide-show options]]. <b>Manual</b>: wait for <b>N</b>, <b>Ctrl+N</b> or a double click
in the main window. <b>Loop</b>: start again after the last picture.</li>
<li><b>Save</b> writes the list to a slide-show file (<code>.sls</code>); <b>Load</b> adds the
pictures of such a file to the list. Opening a slide-show file in the Open File dialog plays
it at once.</li>
<li><b>Options</b> opens the [[520|slide-show options]]. <b>Start</b> plays the list.</li>
</ul>
<p>While a show runs, the menu has <b>Pause SlideShow</b> (then <b>Restart SlideShow</b>) and
<b>Stop SlideShow</b>, <b>Alt+O</b> opens the slide-show options, and most commands that change
the picture are not available. Files that cannot be read are skipped. Dropping several files on
the main window also plays them as a show.</p>)"},

    {kHelpSlideShowOptions, "Slide show options",
     "slide-show options;Side Show Options;Fixed Window Size;Randomize files;Time (sec);"
     "Display W\\System Colors",
     R"(
<p>These options apply to slide shows only; a change takes effect from the next picture,
even during a show.</p>
<ul>
<li><b>Time (sec):</b> how long each picture stays when the show is timed. 0 shows the
pictures one after another without a pause.</li>
<li><b>Timed</b> / <b>Manual</b> and <b>Loop</b>: as in the [[951|Slide Show]] dialog.</li>
<li><b>Randomize files</b>: pick the pictures at random (a picture may come twice and another
not at all).</li>
<li><b>Fixed Window Size</b>: keep the window as it is instead of fitting it to each
picture.</li>
<li>How each picture fits the window: <b>Aspect Ratio can distort</b> (fill the window),
<b>Keep Aspect Ratio True</b>, <b>Auto Resize with Constant Width</b> or <b>with Constant
Height</b> (the window changes its other side to fit the picture).</li>
<li><b>Low Priority</b>: load the pictures at low priority.</li>
<li><b>Display W\System Colors</b>: show the pictures in the fixed system colours (see
[[997]]).</li>
</ul>
<p><b>OK</b> closes the dialog; <b>Save</b> also stores the options in the settings file for
the next start.</p>)"},

    {kHelpPrint, "Print", "print;printing;printer;EPS;Encapsulated PostScript;margins;LandScape;"
     "Center Image;Restore True Aspect Ratio;Alt+P",
     R"(
<p><i>Files &gt; Print</i> (<b>Alt+P</b>) opens the <b>Pixavue Printing</b> dialog.</p>
<ul>
<li>Choose a printer from the list, or tick <b>EPS</b> to write an Encapsulated PostScript
file instead; then give its file name, and tick <b>Compress</b> for a smaller file or
<b>Preview</b> to include a small preview for page layout programs. EPS files use a letter
page (8.5 x 11 inches).</li>
<li>The margins (left, right, top and <b>Base</b>, the bottom margin) and the printed width
and height are in inches; they always add up to the page size. For each direction, choose
which value stays fixed when you type another one.</li>
<li><b>Center Image</b> centres the picture on the page. <b>Restore True Aspect Ratio</b>
corrects the width or the height so that the picture keeps its proportions.
<b>LandScape</b> turns the page sideways.</li>
<li>The printer's own settings are reached through its properties button.</li>
</ul>
<p><b>Print</b> prints or writes the file; <b>Cancel</b> closes the dialog.</p>)"},

    {kHelpIconify, "Iconify and UnIconify", "iconify;UnIconify;file icon;thumbnail;Ctrl+I",
     R"(
<p><i>Files &gt; Iconify</i> (<b>Ctrl+I</b>) gives the picture's file an icon made from the
picture itself (or from the selected part of it). Pixavue stores the icon with the file (in
the extended attribute <code>user.pixavue.icon</code>) and as a thumbnail in your thumbnail
folder, so that file managers show it.</p>
<p><i>UnIconify</i> removes that icon again. The <i>Iconify</i> option of the
[[950|Save]] dialog iconifies every file you save.</p>)"},

    {kHelpPipes, "Pipes to other programs",
     "pipes;Pipe Me Baby;filter;external program;$in;$out;Pixavue.pip;Stop Pipeing",
     R"(
<p><i>Files &gt; Pipe Me Baby</i> runs the picture through another program, such as a filter
from the Netpbm tools. Pixavue writes the picture to a temporary file in one of the portable
bitmap formats, runs the program, waits for it to end and reads its output back as the new
picture.</p>
<ul>
<li><b>Pipe To Run:</b> the command. The first word is the program, the rest its arguments.
In the arguments, <code>$in</code> stands for the file Pixavue writes and <code>$out</code> for
the file the program must write. Without <code>$in</code> the picture comes on the program's
standard input; without <code>$out</code> the program must write its result to standard
output. So <code>pnmflip -lr</code> and <code>pnmscale 0.5 $in</code> both work.</li>
<li><b>PPM</b>, <b>PGM</b>, <b>PBM</b> and <b>Raw</b>: the format of the file handed to the
program.</li>
<li><b>Pipes Defined:</b> your saved commands. <b>Add</b> puts the current command into the
list, <b>Delete</b> removes the selected one, <b>Select</b> copies it into <i>Pipe To
Run</i>, and <b>Save</b> stores the list in <code>Pixavue.pip</code> beside the settings.</li>
</ul>
<p>The program is started directly, without a shell. While it runs the menu offers <b>Stop
Pipeing</b> and <b>Reg. Priority the Pipes</b> (untick it to let the pipe work at low
priority).</p>)"},

    {kHelpClipboard, "Copy and paste",
     "clipboard;copy;paste;Paste Into;Ctrl+Ins;Shift+Ins;palette in the clipboard",
     R"(
<p>The commands of <i>Edit &gt; Copy &amp; Paste</i> exchange pictures with other programs
through the clipboard.</p>
<ul>
<li><b>Copy</b> (<b>Ctrl+Ins</b>) copies the picture as it is shown, or the selected part of it
at full resolution. You are asked whether to include the picture's palette: programs that do
not understand it may show wrong colours.</li>
<li><b>Paste</b> (<b>Shift+Ins</b>) replaces the picture with the one in the clipboard.</li>
<li><b>Paste Into From Clipboard</b> and <b>Paste Into From File</b> put another picture into
the current one. A box shows where it will go: move it with <b>I</b>, <b>J</b>, <b>K</b> and
<b>L</b> (up, left, down, right; hold <b>Alt</b> to move 5 pixels at a time) and make it larger
or smaller with <b>+</b> and <b>-</b>. <b>OK</b> merges the two pictures and reduces the
result to 256 colours.</li>
</ul>)"},

    {kHelpManipulations, "Manipulations", "manipulations",
     R"(
<p>The <i>Manipulations</i> menu changes the picture itself:</p>
<ul>
<li>[[953]]: mirror the picture top to bottom or left to right.</li>
<li>[[956]]: turn it a quarter turn.</li>
<li>[[988]]: turn every colour into its opposite.</li>
<li>[[976]]: show only the selected part, and go back.</li>
</ul>
<p>Each of them adds a line to the list of the [[984|Image Information window]]. Save the
picture to keep the change.</p>)"},

    {kHelpFlip, "Flip", "flip;mirror;vertical;horizontal;Ctrl+F;Alt+F",
     R"(
<p><b>Vertical</b> (<b>Ctrl+F</b>) turns the picture upside down, as in a mirror held below it.
<b>Horizontal</b> (<b>Alt+F</b>) swaps left and right. The colours do not change.</p>)"},

    {kHelpRotate, "Rotate", "rotate;ClockWise;CClockWise;Ctrl+R;Alt+R",
     R"(
<p><b>ClockWise</b> (<b>Ctrl+R</b>) turns the picture a quarter turn to the right,
<b>CClockWise</b> (<b>Alt+R</b>) a quarter turn to the left. Width and height swap; the
window is fitted to the new shape.</p>)"},

    {kHelpInvertColors, "Invert Colors", "invert;negative;Invert Colors",
     R"(
<p><i>Invert Colors</i> turns the picture into its negative: black becomes white, red becomes
cyan, and so on. Doing it twice gives the original colours back.</p>)"},

    {kHelpZoom, "Zoom In and Zoom Out", "zoom;Zoom In;Zoom Out;Z;Alt+Z",
     R"(
<p>Select a part of the picture with the mouse ([[610]]), then choose <i>Zoom In</i> (<b>Z</b>):
the picture is cut to that part and fills the window. You can zoom in again on a part of the
part. <i>Zoom Out</i> (<b>Alt+Z</b>, shown in <i>Manipulations</i> while zoomed) brings the
whole picture back, as it was before the first zoom.</p>
<p>Unlike [[968|Crop]], zooming keeps the whole picture to return to. Without a selection
Pixavue answers "Need to set a zoom rectangle".</p>)"},

    {kHelpResize, "Resize", "resize;ReSize;size;double;halve;+10 %;-10 %;Custom Resizing;"
     "Fit Screens;640 x 480;800 x 600;1024 x 768;Current Displayed Size",
     R"(
<p>The commands of <i>Edit &gt; ReSize</i> change the number of pixels of the picture itself,
not only the size it is shown at. Pixels are repeated or left out (nearest neighbour); the
colours stay the same.</p>
<table border="1" cellpadding="3" cellspacing="0">
<tr><td><b>2</b>, <b>3</b>, <b>4</b></td><td>two, three or four times as large</td></tr>
<tr><td><b>Shift+2</b>, <b>Shift+3</b>, <b>Shift+4</b></td><td>a half, a third or a quarter
of the size</td></tr>
<tr><td><b>+</b> / <b>-</b></td><td>10 % larger / smaller</td></tr>
<tr><td>Custom</td><td>any size: type the new width and height. With the aspect ratio kept,
changing one changes the other to match.</td></tr>
<tr><td>Fit Screens</td><td>the largest size that fits a 640 x 480, 800 x 600 or
1024 x 768 screen, keeping the proportions; <b>Current Displayed Size</b> makes the picture
the size it is now shown at</td></tr>
</table>)"},

    {kHelpCrop, "Crop", "crop;cut;C;Cropping Error",
     R"(
<p>Select a part of the picture with the mouse ([[610]]) and choose <i>Crop</i> (<b>C</b>):
everything outside the rectangle is cut away for good. Without a selection Pixavue answers
"Need to set a cropping rectangle". To look at a part and come back later, use
[[976|Zoom In]] instead. [[969|Auto Crop]] finds the borders by itself.</p>)"},

    {kHelpAutoCrop, "Auto Crop", "auto crop;Regular;Strict;Average;Loose;borders;A",
     R"(
<p><i>Auto Crop</i> removes plain borders around the picture without a selection.</p>
<ul>
<li><b>Regular</b>: removes rows and columns at the edges that are exactly the colour of the
lower left corner.</li>
<li><b>Strict</b>, <b>Average</b> (<b>A</b>) and <b>Loose</b>: take up to ten sample colours
from the lower left corner (or from the selection, if there is one) and remove edge rows and
columns in which more than 95 %, 75 % or 60 % of the pixels have one of those colours. Loose
removes the most.</li>
<li><b>Custom</b> (<b>Ctrl+C</b>): the same with a percentage of your own ([[974]]).</li>
</ul>
<p>If more than half of the picture would go, nothing is removed.</p>)"},

    {kHelpCustomCrop, "Custom cropping", "custom cropping;Custom Cropping Value;Ctrl+C",
     R"(
<p>Type a percentage from 5 to 100 and press <b>OK</b>: edge rows and columns in which more
than that share of the pixels have one of the sample colours are cut away (see
[[969|Auto Crop]]). Lower values cut more. The value is kept as the <i>Custom Cropping
Value</i> ([[2214|options]]).</p>)"},

    {kHelpSmooth, "Smooth", "smooth;smoothing;blur;weighting factor;Use 9 points",
     R"(
<p><i>Smooth</i> softens the picture: every pixel is mixed with its neighbours. It runs in the
background and is reduced to 256 colours afterwards.</p>
<ul>
<li><b>Use 9 points</b> (ticked): each pixel is averaged with its 8 neighbours. The
<b>weighting factor</b> (0 to 100) is how much of the original pixel is kept: 0 smooths the
most, 100 changes nothing.</li>
<li>Unticked: a lighter smoothing over 2 x 2 pixels; the factor is not used.</li>
</ul>
<p>The values are kept for the next time.</p>)"},

    {kHelpColorManipulations, "Color Control Center",
     "Control Center;color manipulations;RGB;HSV;hue;saturation;Dynamic;Test;Make it So;"
     "Forget It;Reset;Alt+C",
     R"(
<p><i>Edit &gt; Colors &gt; Control Center</i> (<b>Alt+C</b>) opens the <b>Pixavue Color
Manipulations</b> dialog, a workbench for the picture's colours.</p>
<ul>
<li>Shift the colours in <b>RGB</b> (red, green, blue) or in <b>HSV</b> (hue, saturation,
value); make them brighter or dimmer.</li>
<li><b>Test</b> shows the result in the main window; with <b>Dynamic</b> ticked it is shown
while you move the controls.</li>
<li><b>Make it So</b> keeps the result and closes. <b>Forget It</b> throws away everything
done in the dialog and closes. <b>Reset</b> goes back to the colours the picture had when the
dialog opened.</li>
<li>The buttons <b>BW Dither</b>, <b>Grayscale</b>, <b>Reduce Colors</b>, <b>Smooth</b>,
<b>FS Dither</b> and <b>Distance Method</b> do what the commands of the same name do
([[961]], [[975]], [[967]], [[962]], [[997]]), and can still be undone with Forget It or
Reset.</li>
</ul>)"},

    {kHelpBwDither, "BW Dither", "BW Dither;black and white;dither;Floyd-Steinberg",
     R"(
<p><i>BW Dither</i> turns the picture into pure black and white. Grey levels are imitated with
patterns of black and white dots (Floyd-Steinberg error diffusion), after a contrast curve that
keeps dark and light areas clean. Useful before printing on a black and white printer or saving
as an X11 bitmap or a fax-compressed TIFF.</p>)"},

    {kHelpReduceColors, "Reduce Colors", "reduce colors;fewer colours;colour count",
     R"(
<p><i>Reduce Colors</i> asks for the number of colours to keep (at least 2, at most the number
the picture has now). Pixavue keeps the most important colours and gives every other pixel the
nearest kept colour. Fewer colours make smaller files, for example for GIF.</p>)"},

    {kHelpGrayscale, "Go Grayhound (grey scale)", "grey scale;gray;grayscale;Go Grayhound;G",
     R"(
<p><i>Go Grayhound</i> (<b>G</b>) turns every colour into a grey of the same brightness, so
the picture looks like a black and white photograph. Green counts most and blue least, as for
the eye.</p>)"},

    {kHelpSystemColors, "System colors", "system colors;FS Dither;Distance Method;Pixavue.dth;"
     "Low Priority Dither;Display Using System Palette",
     R"(
<p><i>Edit &gt; Colors &gt; System Colors</i> converts the picture to Pixavue's fixed palette of
256 system colours, so that it can be shown and saved without a palette of its own.</p>
<ul>
<li><b>Distance Method</b>: every colour is replaced by the nearest system colour. Quick, but
smooth shades become bands.</li>
<li><b>FS Dither</b>: the system colours are mixed in fine dot patterns (Floyd-Steinberg
dithering), which keeps shades smooth. It runs in the background and uses the dither table
<code>Pixavue.dth</code>, which Pixavue offers to build once, at the first start. While it runs,
<b>Low Priority Dither</b> in the menu lets it work at low priority.</li>
</ul>
<p>The option <i>Display Using System Palette</i> ([[2210|Palette page]]) does the same for
every picture as it is loaded.</p>)"},

    {kHelpBrighten, "Brighten", "brighten;brighter;B",
     R"(
<p><b>B</b> makes every colour of the picture a little brighter (each of red, green and blue
goes up by 10, at most to full strength). Press it again to brighten more; [[960|D]] goes the
other way.</p>)"},

    {kHelpDarken, "Darken", "darken;darker;D",
     R"(
<p><b>D</b> makes every colour of the picture a little darker (each of red, green and blue goes
down by 10, at least to nothing). Press it again to darken more; [[959|B]] goes the other
way.</p>)"},

    {kHelpRefresh, "Refresh and the palette", "refresh;R;palette;Aggressive on Palette;Alt+A",
     R"(
<p><i>Refresh</i> (<b>R</b>) builds the colours of the display again from the picture's palette
and redraws the window. Use it when the picture's colours look wrong after another program
changed the screen's colours.</p>
<p><b>Alt+A</b> switches <i>Aggressive on Palette</i> on (high beep) or off (low beep): when on,
Pixavue takes its colours back whenever it is asked to.</p>)"},

    {kHelpMisc, "Misc.: window and program",
     "Toggle Title Bar;title bar;Move Window;Save Window Positions;window positions;Quit;Alt+F4;"
     "T;M;Space;minimise",
     R"(
<p>The <i>Misc.</i> menu holds commands for the window and the program:</p>
<ul>
<li><b>Toggle Title Bar</b> (<b>T</b>): hide the window's title bar and frame to see only the
picture; press <b>T</b> again to bring them back. The option <i>No Title Bar On Startup</i>
([[2219|Misc page]]) starts without it.</li>
<li><b>Move Window</b> (<b>M</b>): move the window with the arrow keys or the mouse.</li>
<li><b>Save Window Positions</b>: remember where the main window, the Open File dialog and the
Image Information window are, for the next start. Two short beeps confirm it.</li>
<li><b>Quit</b> (<b>Alt+F4</b>; <b>F10</b> while a save runs): end Pixavue. If a save is still
running you are asked whether to finish it first.</li>
</ul>
<p>The space bar minimises the window.</p>)"},

    {kHelpFloat, "Float", "float;always on top;keep on top;F",
     R"(
<p><i>Float</i> (<b>F</b>) keeps the main window above other windows, so the picture stays in
sight while you work in another program. A check mark in the menu shows that it is on; choose
it again (or press <b>F</b>) to turn it off.</p>)"},

    {kHelpOptions, "Options", "options;settings;Pixavue.ini;Apply;Alt+O",
     R"(
<p><i>Options</i> (<b>Alt+O</b>) opens the <b>Pixavue Options</b> notebook. Each page holds a
group of options:</p>
<ul>
<li>[[2210]]</li><li>[[2211]]</li><li>[[2212]]</li><li>[[2213]]</li><li>[[2214]]</li>
<li>[[2215]]</li><li>[[2216]]</li><li>[[2217]]</li><li>[[2218]]</li><li>[[2219]]</li>
</ul>
<p><b>Apply</b> puts the changes into force and closes the notebook. <b>Save</b> writes them to
the settings file <code>Pixavue.ini</code> for the next start, without changing the running
program; <b>Cancel</b> forgets the changes. <b>Help</b> shows the help of the page you are
on.</p>
<p>The settings file lives in <code>~/.config/pixavue/</code>, or in the folder named by the
environment variable <code>PIXAVUEINI</code>. During a slide show, <b>Alt+O</b> opens the
[[520|slide-show options]] instead.</p>)"},

    {OptionsPageHelpPanel(0), "Options: Palette", "Overide System Colors;Palette Stuff",
     R"(
<ul>
<li><b>Overide System Colors</b>: let the picture use every palette entry, including those the
desktop keeps for itself. This only matters on displays with 256 colours.</li>
<li><b>Aggressive on Palette</b>: take the picture's colours back whenever possible (also
<b>Alt+A</b>, see [[985]]).</li>
<li><b>Display Using System Palette</b>: show every picture converted to Pixavue's fixed system
colours ([[997]]) instead of its own palette.</li>
</ul>
<p>On today's true-colour displays the first two change nothing visible.</p>)"},

    {OptionsPageHelpPanel(1), "Options: Display", "Window Sizing;Scale, keep perspective;"
     "Scale, perspective can change;sizing",
     R"(
<ul>
<li><b>Scale, keep perspective</b>: the window is fitted to each new picture and the picture is
scaled to the window keeping its proportions (black bars fill the rest).</li>
<li><b>Scale, perspective can change</b>: the picture fills the whole window, even when that
stretches it.</li>
<li><b>Fixed Window Size</b>: do not fit the window to a new picture; only scale the picture
into the window as it is.</li>
</ul>)"},

    {OptionsPageHelpPanel(2), "Options: Dither", "Non Jpeg Dithering/Quantizing;quantizing;Quick;"
     "Best;Slow;Check Whether Quantizing Needed",
     R"(
<p>How true-colour pictures other than JPEG (for example 24-bit BMP, TIFF, Targa or PPM files)
are reduced to 256 colours while they are read:</p>
<ul>
<li><b>Quick</b>: a fixed palette with dithering; fast, but grainy.</li>
<li><b>Best</b>: a palette made for the picture, each pixel given its nearest colour; no
dither dots.</li>
<li><b>Slow</b>: a palette made for the picture, with dithering; the smoothest shades.</li>
<li><b>Gray</b>: 256 grey levels.</li>
<li><b>Check Whether Quantizing Needed</b>: first see whether the picture has 256 colours or
fewer; then it is kept exactly, without any reduction.</li>
</ul>)"},

    {OptionsPageHelpPanel(3), "Options: Jpeg", "Jpeg options;Built In;Jpeg Save Quality",
     R"(
<p><b>Dither</b> chooses how colour JPEG files are reduced to 256 colours when they are read:
<b>Built In</b> (the JPEG library's own method, a good balance), <b>Quick</b> (fastest),
<b>Best</b>, <b>Slow</b> (see [[2212]]) or <b>Gray</b>.</p>
<p><b>Optimize</b>, <b>Smooth</b> with its factor and <b>Jpeg Save Quality</b> are the
defaults for saving JPEG files ([[10010]]).</p>)"},

    {OptionsPageHelpPanel(4), "Options: Cropping", "Cropping page",
     R"(
<p><b>Custom Cropping Value</b> (5 to 100) is the percentage used by <i>Auto Crop &gt;
Custom</i> ([[974]]).</p>)"},

    {OptionsPageHelpPanel(5), "Options: Directories",
     "Startup Drive & Directory;startup folder;Quick Dir;Statup Error;directories",
     R"(
<ul>
<li><b>Startup Drive &amp; Directory</b>: the folder Pixavue starts in. Leave it empty to
start in the current folder.</li>
<li><b>Quick Dir</b>: up to ten favourite folders, offered in the Open File, Save and Slide
Show dialogs. Type a folder and press <b>add</b>; select one and press <b>del</b> to remove
it.</li>
</ul>
<p>Every folder must be a full path starting with <code>/</code> that exists and that you may
open; otherwise Apply and Save refuse with a message and nothing is changed.</p>)"},

    {OptionsPageHelpPanel(6), "Options: Saves", "Saves page;Full Color;BW Dithered",
     R"(
<p>The starting values of the [[950|File Save]] dialog: the colours (<b>Full Color</b>,
<b>BW Dithered</b>, <b>Grayscale</b>), <b>Save at Displayed Size</b>, <b>Save at Low
Priority</b> and <b>Iconify</b>.</p>)"},

    {OptionsPageHelpPanel(7), "Options: Open", "File Open Dialog options;Sort by date;Sort by Name",
     R"(
<p>The starting values of the [[300|Open File dialog]]: <b>Confirm on Delete</b>, <b>Browse
Mode</b> (can be changed here only while that dialog is open), <b>Low Priority Read</b>, the
sort order and the <b>File Mask</b>.</p>)"},

    {OptionsPageHelpPanel(8), "Options: Swapper", "Swapper;Use Swapper Check;memory check",
     R"(
<p><b>Use Swapper Check</b>: before Pixavue sets aside memory for a large picture, it checks
how much memory the system can still provide (free memory plus free swap). If the picture
would need more, you are warned and can stop before the system runs short. The drive field is
kept for compatibility of the settings file and has no effect on Linux.</p>)"},

    {OptionsPageHelpPanel(9), "Options: Misc", "Miscellaneous Options;Show Load Progress;"
     "No Title Bar On Startup",
     R"(
<ul>
<li><b>Show Image Info on Startup</b>: open the [[984|Image Information window]] when
Pixavue starts.</li>
<li><b>Show Load Progress</b>: show how far a file has been read in the title bar.</li>
<li><b>No Title Bar On Startup</b>: start with the title bar hidden ([[1038]]).</li>
</ul>)"},

    {kHelpCommandLine, "Command line and batch conversion", "command line;batch;-b;-bs;conversion",
     R"(
<table border="1" cellpadding="3" cellspacing="0">
<tr><td><code>pixavue</code></td><td>start with the built-in picture</td></tr>
<tr><td><code>pixavue <i>file</i></code></td><td>start and open the file (a picture, a
slide-show file or a script)</td></tr>
<tr><td><code>pixavue -b <i>input</i> <i>output</i></code></td><td>convert the input picture to
an OS/2 bitmap file without opening a window, then end</td></tr>
<tr><td><code>pixavue -bs <i>input</i> <i>output</i></code></td><td>the same at low
priority</td></tr>
</table>
<p>Batch conversion also works without a display, for example over ssh. The environment
variable <code>PIXAVUEINI</code> names a folder for the settings files.</p>)"},

    {kHelpScripts, "Scripts and REXX macros",
     "scripts;PixScript;REXX;macro;Rexx2Pixavue;automation;Pause Script;Stop Script",
     R"(
<p>A script is a text file whose first word is <code>PixScript</code>; open it like a picture
and Pixavue runs it line by line. Each line is a command word and its arguments, for
example:</p>
<pre>PixScript
open_file /home/me/pics/photo.jpg
resize_800
save_colors gray
set_filename_exten .gif
save_file gif
exit</pre>
<p>Useful words: <code>open_file</code>, <code>grayscale</code>, <code>reduce_colors n</code>,
<code>bw_dither</code>, <code>resizex2</code>, <code>resize/2</code>, <code>resize_custom w
h</code>, <code>crop x1 y1 x2 y2</code>, <code>crop_regular</code>, <code>flip_v</code>,
<code>flip_h</code>, <code>rotate_clock</code>, <code>invert_colors</code>, <code>brighten
n</code>, <code>darken n</code>, <code>smooth_weighted w</code>, <code>set_filename</code>,
<code>set_filename_directory</code>, <code>set_filename_exten</code>, <code>save_file
<i>format</i></code> (gif, jpeg, tiff_lzw, os2, windoze, pcx, targa, sun, x11, pbm_raw, ...),
<code>jpeg_qual n</code>, <code>warnings_off</code>, <code>pause n</code> (tenths of a second),
<code>print ...</code> and <code>exit</code> (which also ends Pixavue).</p>
<p>Lines between <code>open_start</code> and <code>open_finish</code> name files (wildcards
allowed); the commands between <code>begin</code> and <code>end</code> are stored, and
<code>run_commands</code> runs them once for every one of those files.</p>
<p>A file beginning with <code>/*</code> is a REXX macro: it runs in Regina REXX with the
command environment <code>Rexx2Pixavue</code>, which accepts the same commands.</p>
<p>Options a script changes last only until it ends. While a script runs the keys are off and
the menu offers <b>Pause Script</b> and <b>Stop Script</b>.</p>)"},
};

struct Section {
  const char* heading;
  std::vector<int> panels;
};

const std::vector<Section>& Sections() {
  static const std::vector<Section> sections = {
      {"Getting started", {kHelpMainWindow, kHelpImageInfo, kHelpKeys, kHelpFormats}},
      {"Files", {kHelpOpen, kHelpOpenFileDialog, kHelpSave, kHelpJpegSave, kHelpTiffCompression,
                 kHelpSlideShow, kHelpSlideShowOptions, kHelpPrint, kHelpIconify, kHelpPipes}},
      {"Edit", {kHelpClipboard, kHelpResize, kHelpCrop, kHelpAutoCrop, kHelpCustomCrop,
                kHelpSmooth}},
      {"Colors", {kHelpColorManipulations, kHelpBwDither, kHelpReduceColors, kHelpGrayscale,
                  kHelpSystemColors, kHelpBrighten, kHelpDarken, kHelpRefresh}},
      {"Manipulations", {kHelpManipulations, kHelpFlip, kHelpRotate, kHelpInvertColors,
                         kHelpZoom}},
      {"Window and options", {kHelpMisc, kHelpFloat, kHelpOptions, OptionsPageHelpPanel(0),
                              OptionsPageHelpPanel(1), OptionsPageHelpPanel(2),
                              OptionsPageHelpPanel(3), OptionsPageHelpPanel(4),
                              OptionsPageHelpPanel(5), OptionsPageHelpPanel(6),
                              OptionsPageHelpPanel(7), OptionsPageHelpPanel(8),
                              OptionsPageHelpPanel(9)}},
      {"Automation", {kHelpCommandLine, kHelpScripts}},
      {"Help", {kHelpContents, kHelpIndex, kHelpKeys}},
  };
  return sections;
}

// Commands and dialog buttons without a page of their own, and the page that covers them.
const std::map<int, int>& Aliases() {
  static const std::map<int, int> aliases = {
      {kHelpOpenFileDialogButton, kHelpOpenFileDialog},
      {998, kHelpOpenFileDialog},                                    // previous file
      {954, kHelpFlip}, {955, kHelpFlip},
      {957, kHelpRotate}, {958, kHelpRotate},
      {964, kHelpResize}, {965, kHelpResize}, {966, kHelpResize}, {980, kHelpResize},
      {981, kHelpResize}, {982, kHelpResize}, {983, kHelpResize}, {1013, kHelpResize},
      {1028, kHelpResize}, {1029, kHelpResize}, {1030, kHelpResize}, {1031, kHelpResize},
      {1032, kHelpResize}, {1033, kHelpResize},
      {970, kHelpAutoCrop}, {971, kHelpAutoCrop}, {972, kHelpAutoCrop}, {973, kHelpAutoCrop},
      {1036, kHelpZoom},
      {995, kHelpClipboard}, {1012, kHelpClipboard}, {1016, kHelpClipboard},
      {996, kHelpSystemColors}, {1019, kHelpSystemColors},
      {986, kHelpSlideShow}, {987, kHelpSlideShow}, {989, kHelpSlideShow},
      {1041, kHelpIconify},
      {1026, kHelpPipes}, {1027, kHelpPipes},
      {1037, kHelpScripts}, {1039, kHelpScripts},
      {1017, kHelpRefresh},
      {109, kHelpMisc}, {1001, kHelpMisc}, {1002, kHelpMisc}, {1040, kHelpMisc},
  };
  return aliases;
}

const Page* FindPage(int panel) {
  for (const Page& page : kPages)
    if (page.panel == panel) return &page;
  return nullptr;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Link(int panel, const std::string& escapedText) {
  return "<a href=\"" + HelpPageName(panel) + "\">" + escapedText + "</a>";
}

// Replaces [[panel]] and [[panel|text]] by links.
std::string ExpandLinks(std::string_view body) {
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t open = body.find("[[", pos);
    if (open == std::string_view::npos) break;
    size_t close = body.find("]]", open);
    if (close == std::string_view::npos) break;
    out.append(body.substr(pos, open - pos));
    std::string_view inside = body.substr(open + 2, close - open - 2);
    size_t bar = inside.find('|');
    int panel = std::atoi(std::string(inside.substr(0, bar)).c_str());
    std::string text = bar == std::string_view::npos ? Escape(HelpPageTitle(panel))
                                                     : std::string(inside.substr(bar + 1));
    out += Link(panel, text);
    pos = close + 2;
  }
  out.append(body.substr(pos));
  return out;
}

std::string Document(const std::string& title, const std::string& body) {
  std::string html = "<html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
                     "</title></head><body>\n<h1>" + Escape(title) + "</h1>\n";
  html += body;
  html += "\n<hr><p>" + Link(kHelpContents, "Contents") + " &middot; " +
          Link(kHelpIndex, "Index") + " &middot; " + Link(kHelpKeys, "Keys") + "</p>\n";
  html += "</body></html>\n";
  return html;
}

std::string ContentsBody() {
  std::string body =
      "<p>Pixavue is an image viewer and converter. These pages explain its windows, its "
      "commands and its keys. Press <b>H</b> in the main window to come back here, <b>K</b> "
      "for the list of keys, and the <b>Help</b> button of a dialog for help on that "
      "dialog.</p>\n";
  for (const Section& section : Sections()) {
    body += "<h2>" + Escape(section.heading) + "</h2>\n<ul>\n";
    for (int panel : section.panels) {
      if (panel == kHelpContents) continue;
      body += "<li>" + Link(panel, Escape(HelpPageTitle(panel))) + "</li>\n";
    }
    body += "</ul>\n";
  }
  return body;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string IndexBody() {
  // Every page title and every keyword, sorted without regard to case (then by page).
  struct Entry {
    std::string term;
    int panel;
  };
  std::vector<Entry> entries;
  for (const Page& page : kPages) {
    entries.push_back({page.title, page.panel});
    std::string_view words = page.keywords;
    while (!words.empty()) {
      size_t semi = words.find(';');
      std::string_view word = words.substr(0, semi);
      if (!word.empty()) entries.push_back({std::string(word), page.panel});
      if (semi == std::string_view::npos) break;
      words.remove_prefix(semi + 1);
    }
  }
  entries.push_back({"Contents", kHelpContents});
  entries.push_back({"Keys", kHelpKeys});
  entries.push_back({"Keyboard", kHelpKeys});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    std::string la = Lower(a.term), lb = Lower(b.term);
    return la != lb ? la < lb : a.panel < b.panel;
  });
  std::string body;
  char letter = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i > 0 && Lower(entries[i - 1].term) == Lower(e.term) && entries[i - 1].panel == e.panel)
      continue;
    char first = static_cast<char>(std::toupper(static_cast<unsigned char>(e.term[0])));
    if (!std::isalpha(static_cast<unsigned char>(first))) first = '#';
    if (first != letter) {
      if (letter != 0) body += "</p>\n";
      letter = first;
      body += "<h2>" + std::string(1, letter) + "</h2>\n<p>";
    }
    body += Link(e.panel, Escape(e.term));
    if (e.term != HelpPageTitle(e.panel)) body += " (" + Escape(HelpPageTitle(e.panel)) + ")";
    body += "<br>\n";
  }
  if (letter != 0) body += "</p>\n";
  return body;
}

// How a key text of the tables is shown: "Shift++" as "Shift and +", "Ins" spelled out.
std::string ShowKeys(const std::string& keys) {
  if (keys == "Shift++") return "Shift and +";
  std::string shown = keys;
  size_t ins = shown.find("Ins");
  if (ins != std::string::npos && ins + 3 == shown.size()) shown.replace(ins, 3, "Insert");
  return shown;
}

}  // namespace

std::vector<int> HelpPanels() {
  std::vector<int> panels{kHelpContents, kHelpIndex, kHelpKeys};
  for (const Page& page : kPages) panels.push_back(page.panel);
  return panels;
}

int ResolveHelpPanel(int panel) {
  if (panel == kHelpContents || panel == kHelpIndex || panel == kHelpKeys) return panel;
  if (FindPage(panel)) return panel;
  auto alias = Aliases().find(panel);
  return alias != Aliases().end() ? alias->second : kHelpContents;
}

std::string HelpPageTitle(int panel) {
  switch (panel) {
    case kHelpContents: return "Pixavue Help Contents";
    case kHelpIndex: return "Help Index";
    case kHelpKeys: return "Keys";
    default: break;
  }
  const Page* page = FindPage(panel);
  return page ? page->title : "";
}

std::string KeysPageHtml(const std::vector<KeyTable>& tables) {
  std::string body =
      "<p>Pixavue is run mostly with single keys in the main window. A letter works with and "
      "without Shift or Caps Lock. Which keys work depends on what the program is doing: while "
      "a file loads or a slide show runs, only some of them do, and while a script runs none "
      "do. The <b>Help</b> button of a dialog explains that dialog.</p>\n";
  for (const KeyTable& table : tables) {
    body += "<h2>" + Escape(table.name) + "</h2>\n";
    body += "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n"
            "<tr><th>Key</th><th>What it does</th></tr>\n";
    for (const KeyBinding& binding : table.bindings) {
      body += "<tr><td><b>" + Escape(ShowKeys(binding.keys)) + "</b></td><td>";
      int page = ResolveHelpPanel(binding.commandId);
      bool linked = binding.commandId > 0 && page != kHelpContents && page != kHelpKeys &&
                    table.number <= 4;
      body += linked ? Link(page, Escape(binding.text)) : Escape(binding.text);
      body += "</td></tr>\n";
    }
    body += "</table>\n";
  }
  return Document(HelpPageTitle(kHelpKeys), body);
}

std::string HelpPageHtml(int panel, const std::vector<KeyTable>& tables) {
  panel = ResolveHelpPanel(panel);
  switch (panel) {
    case kHelpContents: return Document(HelpPageTitle(panel), ContentsBody());
    case kHelpIndex: return Document(HelpPageTitle(panel), IndexBody());
    case kHelpKeys: return KeysPageHtml(tables);
    default: break;
  }
  const Page* page = FindPage(panel);
  return Document(page->title, ExpandLinks(page->body));
}

std::string HelpPageName(int panel) { return "panel-" + std::to_string(panel) + ".html"; }

int HelpPanelFromName(const std::string& name) {
  // The name may come with a folder part when the viewer resolved it against another page.
  size_t slash = name.rfind('/');
  std::string_view base = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  constexpr std::string_view kPrefix = "panel-", kSuffix = ".html";
  if (base.size() <= kPrefix.size() + kSuffix.size() || base.substr(0, kPrefix.size()) != kPrefix ||
      base.substr(base.size() - kSuffix.size()) != kSuffix)
    return 0;
  std::string_view digits = base.substr(kPrefix.size(), base.size() - kPrefix.size() - kSuffix.size());
  if (digits.size() > 9) return 0;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace pixavue
