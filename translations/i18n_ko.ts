<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="zh_CN">
<context>
    <name>ApplicationInfo</name>
    <message>
        <source>提示</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>资源更新请求超时，请检查网络后重试</source>
        <translation>배경화면 업데이트 요청 시간이 초과되었습니다. 네트워크를 확인한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>程序更新请求超时，请检查网络后重试</source>
        <translation>프로그램 업데이트 요청 시간이 초과되었습니다. 네트워크를 확인한 후 다시 시도하세요.</translation>
    </message>
</context>
<context>
    <name>CDlgYesNo</name>
    <message>
        <source>提示</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>更新提示</source>
        <translation>업데이트 알림</translation>
    </message>
    <message>
        <source>资源已更新。</source>
        <translation>배경화면이 업데이트되었습니다.</translation>
    </message>
</context>
<context>
    <name>DlgBubbleTip</name>
    <message>
        <source>更新提示</source>
        <translation>업데이트 알림</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>客户端更新</source>
        <translation>프로그램 업데이트</translation>
    </message>
    <message>
        <source>下载资源中...</source>
        <translation>다운로드 중...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>DlgResouceManager</name>
    <message>
        <source>选择桌面</source>
        <translation>배경화면 선택</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>我的壁纸</source>
        <translation>내 배경화면</translation>
    </message>
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>파일 이동</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>删除源目录文件，当前进度为</source>
        <translation>이전 파일을 삭제하는 중입니다. 진행률:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>是否取消更改目录</source>
        <translation>폴더 변경을 취소할까요?</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Haloscape正在搬家中，当前进度：</source>
        <translation>Haloscape가 파일을 옮기는 중입니다. 진행률:</translation>
    </message>
</context>
<context>
    <name>DlgScreenChoose</name>
    <message>
        <source>选择桌面</source>
        <translation>화면 선택</translation>
    </message>
    <message>
        <source>你的屏幕好多，请选择一种显示方式吧</source>
        <translation>화면이 여러 개입니다. 표시 방법을 선택하세요</translation>
    </message>
    <message>
        <source>仅在一个屏幕显示</source>
        <translation>한 화면에만 표시</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>모든 화면에 복사</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>화면 %1</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>DlgSetting</name>
    <message>
        <source>基本设置</source>
        <translation>기본 설정</translation>
    </message>
    <message>
        <source>视频存储</source>
        <translation>저장 위치</translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation>변경</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>화면 설정</translation>
    </message>
    <message>
        <source>仅一个屏幕上显示</source>
        <translation>한 화면에만 표시</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>모든 화면에 복사</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>자동 시작</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>시스템 시작 시 실행</translation>
    </message>
    <message>
        <source>反馈&amp;建议</source>
        <translation>의견 및 제안</translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation>의견 보내기</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>현재 버전</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>업데이트 확인</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>화면 %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>安装空间不足，请腾出磁盘空间或更改文件储存目录。</source>
        <translation>디스크 공간이 부족합니다. 공간을 확보하거나 다른 폴더를 선택하세요.</translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation>변경</translation>
    </message>
    <message>
        <source>选择缓存路径</source>
        <translation>캐시 폴더 선택</translation>
    </message>
    <message>
        <source>路径无效，要不要换一个呢</source>
        <translation>이 폴더는 사용할 수 없습니다. 다른 폴더를 선택할까요?</translation>
    </message>
    <message>
        <source>更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。</source>
        <translation>파일이 새 폴더로 이동됩니다. 이동하는 동안에는 프로그램을 사용할 수 없습니다.</translation>
    </message>
    <message>
        <source>确认更改</source>
        <translation>변경</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>每个屏幕各自播放同一壁纸，画面保持同步</source>
        <translation>각 화면이 같은 배경화면을 따로 재생하며 서로 맞춰 재생합니다</translation>
    </message>
</context>
<context>
    <name>DownloadTask</name>
    <message>
        <source>创建目录失败</source>
        <translation>폴더를 만들지 못했습니다</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>파일을 열지 못했습니다</translation>
    </message>
    <message>
        <source>写入文件缓存失败</source>
        <translation>받은 데이터를 쓰지 못했습니다</translation>
    </message>
    <message>
        <source>网络资源获取失败(%1)</source>
        <translation>네트워크 리소스를 가져오지 못했습니다(%1)</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>네트워크 오류</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>요청 시간이 초과되었습니다</translation>
    </message>
    <message>
        <source>网络状况异常</source>
        <translation>네트워크 상태가 좋지 않습니다</translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation>파일을 쓰지 못했습니다</translation>
    </message>
    <message>
        <source>文件校验错误</source>
        <translation>파일 검증에 실패했습니다</translation>
    </message>
    <message>
        <source>删除旧文件失败</source>
        <translation>이전 파일을 삭제하지 못했습니다</translation>
    </message>
</context>
<context>
    <name>LangTextWidget</name>
    <message>
        <source>主题壁纸</source>
        <translation>테마 배경화면</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择桌面</source>
        <translation>배경화면 선택</translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation>배경화면 숨기기</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>음소거</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>显示画面</source>
        <translation>배경화면 표시</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>음소거 해제</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>资源正在下载中，无法迁移，如需迁移请先暂停资源下载。</source>
        <translation>배경화면을 다운로드하는 중이라 이동할 수 없습니다. 먼저 다운로드를 일시 중지하세요.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>桌面提示</source>
        <translation>바탕화면 안내</translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation>바탕화면 아이콘 프로그램이 움직이는 배경화면을 가리기 때문에 배경화면이 표시되는 동안 바탕화면 아이콘이 숨겨집니다. 아이콘을 보려면 트레이 메뉴에서 &quot;배경화면 숨기기&quot;를 선택하세요.</translation>
    </message>
    <message>
        <source>启动更新程序错误!
更新程序不存在或被破坏!
请重新安装程序!</source>
        <translation>업데이트 프로그램을 시작할 수 없습니다.
프로그램이 없거나 손상되었습니다.
프로그램을 다시 설치하세요.</translation>
    </message>
    <message>
        <source>正在添加壁纸，无法迁移，请等添加完成后再试。</source>
        <translation>배경화면을 추가하는 중이라 지금은 파일을 옮길 수 없습니다. 추가가 끝난 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），或者在登录时选择 X11 会话。</source>
        <translation>이 데스크톱은 창 뒤에 라이브 배경화면을 표시할 수 없습니다. GNOME에서는 확장 앱에서 “Haloscape” 확장을 켜거나(gnome-extensions enable haloscape@brenlo.com 실행) 로그인할 때 X11 세션을 선택하세요.</translation>
    </message>
    <message>
        <source>右键点击桌面，选择“配置桌面和壁纸…”，把“壁纸类型”设为“Haloscape”以显示动态壁纸。</source>
        <translation>데스크톱을 마우스 오른쪽 버튼으로 클릭하고 “데스크톱 및 배경화면 설정…”을 선택한 다음 “배경화면 종류”를 “Haloscape”로 설정하면 라이브 배경화면이 표시됩니다.</translation>
    </message>
</context>
<context>
    <name>MineImporter</name>
    <message>
        <source>找不到这个文件或文件夹。</source>
        <translation>이 파일이나 폴더를 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>不支持这种文件。可以添加视频（MP4、WebM、MKV、MOV）、图片（PNG、JPG、WebP、GIF）、含 index.html 的网页文件夹或网页文件，以及 https 网址。</source>
        <translation>지원하지 않는 파일 형식입니다. 동영상(MP4, WebM, MKV, MOV), 그림(PNG, JPG, WebP, GIF), index.html이 있는 웹 페이지 폴더나 웹 페이지 파일, https 주소를 추가할 수 있습니다.</translation>
    </message>
    <message>
        <source>无法播放这个视频：它的编码不受支持。请使用 H.264、VP8、VP9 或 AV1 编码的视频。</source>
        <translation>이 동영상은 재생할 수 없습니다. 코덱을 지원하지 않습니다. H.264, VP8, VP9, AV1로 인코딩된 동영상을 사용하세요.</translation>
    </message>
    <message>
        <source>这个文件夹里没有 index.html，不能作为网页壁纸。</source>
        <translation>이 폴더에는 index.html이 없어 웹 페이지 배경화면으로 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>只能添加 https 开头的网址。</source>
        <translation>https로 시작하는 주소만 추가할 수 있습니다.</translation>
    </message>
    <message>
        <source>缓存所在的磁盘空间不足，无法复制。请腾出空间，或在设置中更改存储位置。</source>
        <translation>캐시 폴더가 있는 디스크에 공간이 부족해 복사할 수 없습니다. 공간을 확보하거나 설정에서 저장 위치를 바꾸세요.</translation>
    </message>
    <message>
        <source>文件在复制过程中被删除或改动，未能添加。</source>
        <translation>복사하는 동안 파일이 삭제되거나 바뀌어 추가하지 못했습니다.</translation>
    </message>
    <message>
        <source>无法写入缓存文件夹。</source>
        <translation>캐시 폴더에 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>已取消添加。</source>
        <translation>추가를 취소했습니다.</translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Haloscape</source>
        <translation>Haloscape</translation>
    </message>
</context>
<context>
    <name>UncompressManager</name>
    <message>
        <source>获取解压缩对象失败</source>
        <translation>압축 해제를 준비하지 못했습니다</translation>
    </message>
    <message>
        <source>解压缩失败</source>
        <translation> 압축 해제 실패</translation>
    </message>
    <message>
        <source>压缩格式的接口类获取失败</source>
        <translation>지원하지 않는 압축 형식입니다</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>을(를) 읽을 수 없습니다</translation>
    </message>
    <message>
        <source>无法以archive形式打开%1文件</source>
        <translation>%1을(를) 압축 파일로 열 수 없습니다</translation>
    </message>
    <message>
        <source>解压过程中失败</source>
        <translation>압축 해제 중 실패했습니다</translation>
    </message>
    <message>
        <source>解压密码未定义</source>
        <translation>압축 파일에 암호가 필요합니다</translation>
    </message>
</context>
<context>
    <name>UpdateProgram</name>
    <message>
        <source>提示</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>이미 최신 버전입니다.</translation>
    </message>
    <message>
        <source>检测到有最新版本，请进行更新。</source>
        <translation>새 버전이 있습니다. 업데이트하세요.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>업데이트</translation>
    </message>
    <message>
        <source>检测到有最新版本，是否进行更新。</source>
        <translation>새 버전이 있습니다. 지금 업데이트할까요?</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>새 버전이 있지만 이 사용자는 프로그램 폴더에 쓸 수 없어 자동으로 업데이트할 수 없습니다. 쓰기 권한이 있는 사용자로 업데이트하거나 새 버전을 설치하세요.</translation>
    </message>
    <message>
        <source>检测到有最新版本，但更新包没有有效的签名，已拒绝安装。</source>
        <translation>새 버전이 있지만 업데이트 패키지에 유효한 서명이 없어 설치를 거부했습니다.</translation>
    </message>
    <message>
        <source>更新包的签名校验失败，可能已被篡改，已拒绝安装。</source>
        <translation>업데이트 패키지의 서명 검증에 실패했습니다. 변조되었을 수 있어 설치를 거부했습니다.</translation>
    </message>
    <message>
        <source>当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>이 사용자는 프로그램 폴더에 쓸 수 없어 업데이트를 설치하지 못했습니다. 쓰기 권한이 있는 사용자로 업데이트하거나 새 버전을 설치하세요.</translation>
    </message>
    <message>
        <source>更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。</source>
        <translation>업데이트를 설치하지 못했습니다. 프로그램은 이전 버전 그대로입니다. 자세한 내용은 로그 파일 update.log를 확인하세요.</translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>새 버전 %1을(를) 사용할 수 있습니다. 패키지 관리자로 업데이트하세요.</translation>
    </message>
    <message>
        <source>程序由软件包管理器安装，更新未能安装。请使用软件包管理器进行更新。</source>
        <translation>이 프로그램은 패키지 관리자로 설치되어 업데이트를 설치하지 못했습니다. 패키지 관리자로 업데이트하세요.</translation>
    </message>
</context>
<context>
    <name>UpdateResources</name>
    <message>
        <source>新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。</source>
        <translation>새 배경화면 플레이어에 유효한 서명이 없어 설치를 거부했습니다. 현재 플레이어를 계속 사용합니다.</translation>
    </message>
</context>
<context>
    <name>WgtAddItem</name>
    <message>
        <source>添加壁纸</source>
        <translation>배경화면 추가</translation>
    </message>
    <message>
        <source>添加自己的视频、图片、网页或网址，也可以把文件或链接拖到这里</source>
        <translation>내 동영상, 그림, 웹 페이지나 주소를 추가하거나, 파일이나 링크를 여기로 끌어 놓으세요</translation>
    </message>
    <message>
        <source>取消添加</source>
        <translation>추가 취소</translation>
    </message>
    <message>
        <source>视频、图片或网页文件…</source>
        <translation>동영상, 그림 또는 웹 페이지 파일…</translation>
    </message>
    <message>
        <source>网页文件夹…</source>
        <translation>웹 페이지 폴더…</translation>
    </message>
    <message>
        <source>网址…</source>
        <translation>주소…</translation>
    </message>
    <message>
        <source>视频、图片和网页 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;所有文件 (*)</source>
        <translation>동영상, 그림, 웹 페이지 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>选择含 index.html 的网页文件夹</source>
        <translation>index.html이 있는 웹 페이지 폴더 선택</translation>
    </message>
    <message>
        <source>添加网址</source>
        <translation>주소 추가</translation>
    </message>
    <message>
        <source>网页地址（https://…）：</source>
        <translation>웹 주소(https://…):</translation>
    </message>
    <message>
        <source>正在添加…</source>
        <translation>추가하는 중…</translation>
    </message>
    <message>
        <source>正在添加 %1%</source>
        <translation>추가하는 중 %1%</translation>
    </message>
</context>
<context>
    <name>WgtMineItem</name>
    <message>
        <source>删除壁纸</source>
        <translation>배경화면 삭제</translation>
    </message>
    <message>
        <source>确定要删除“%1”吗？它的副本会从缓存中删除。</source>
        <translation>“%1”을(를) 삭제할까요? 캐시에 있는 사본이 삭제됩니다.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>삭제</translation>
    </message>
</context>
<context>
    <name>WgtResItem</name>
    <message>
        <source>立即使用</source>
        <translation>사용하기</translation>
    </message>
    <message>
        <source>有声</source>
        <translation>소리</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>다운로드</translation>
    </message>
</context>
</TS>
